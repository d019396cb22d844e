/*
 * Checks parsing, text output, comparison, conversion and classification of addresses. Most tests
 * build their addresses from literals with FromIPLiteral, so a parser failure shows up in many of
 * them at once.
 */
#include "ostrel/net/base/ip_address.h"

#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

struct LiteralCase {
  const char* literal;
  const char* canonical;  // null when the literal must be refused
  // The length in bytes, 4 or 16; it is not read for refused literals.
  size_t size;
};

TEST(IPAddressTest, ParsesLiteralsToCanonicalText) {
  const LiteralCase cases[] = {
      {"1.2.3.4", "1.2.3.4", 4},
      {"0.0.0.0", "0.0.0.0", 4},
      {"255.255.255.255", "255.255.255.255", 4},
      {"::1", "::1", 16},
      {"::", "::", 16},
      {"fe80::1", "fe80::1", 16},
      {"FE80:0:0:0:0:0:0:1", "fe80::1", 16},
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4", 16},
      {"::ffff:102:304", "::ffff:1.2.3.4", 16},
      {"::ffff:127.0.0.1", "::ffff:127.0.0.1", 16},
      // RFC 5952: a single zero group is not shortened; the first of two
      // equally long zero runs is.
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1", 16},
      {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1", 16},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1", 16},
      {"1::", "1::", 16},
      {"", nullptr, 0},
      {"1.2.3", nullptr, 0},
      {"1.2.3.4.5", nullptr, 0},
      {"256.1.1.1", nullptr, 0},
      {"01.2.3.4", nullptr, 0},
      {" 1.2.3.4", nullptr, 0},
      {"[fe80::1]", nullptr, 0},
      {"fe80::1%eth0", nullptr, 0},
      {"1:2:3:4:5:6:7:8:9", nullptr, 0},
      {"localhost", nullptr, 0},
      {"127.0.0.1abc", nullptr, 0},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.literal);
    std::optional<IPAddress> address = IPAddress::FromIPLiteral(c.literal);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(address.has_value());
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->size(), c.size);
    EXPECT_EQ(address->ToString(), c.canonical);
  }
}

TEST(IPAddressTest, RefusesEmbeddedNul) {
  EXPECT_FALSE(IPAddress::FromIPLiteral(std::string("1.2.3.4\0junk", 12)).has_value());
}

// The address starts with a known value, so that a failed assignment which altered it would show.
TEST(IPAddressTest, AssignKeepsValueOnFailure) {
  IPAddress address = IPAddress::IPv4Localhost();
  EXPECT_FALSE(address.AssignFromIPLiteral("nonsense"));
  EXPECT_EQ(address, IPAddress::IPv4Localhost());
  EXPECT_TRUE(address.AssignFromIPLiteral("::1"));
  EXPECT_EQ(address, IPAddress::IPv6Localhost());
}

TEST(IPAddressTest, EqualityNeedsSameLengthAndBytes) {
  const IPAddress v4 = *IPAddress::FromIPLiteral("1.2.3.4");
  const IPAddress mapped = *IPAddress::FromIPLiteral("::ffff:1.2.3.4");
  EXPECT_NE(v4, mapped);
  EXPECT_EQ(v4, IPAddress(1, 2, 3, 4));
  // IPv4 sorts before IPv6 whatever the bytes are, since the length is compared first.
  EXPECT_LT(v4, mapped);
  EXPECT_LT(IPAddress(1, 2, 3, 4), IPAddress(1, 2, 3, 5));
  // Both hold only zero bytes; the lengths 0 and 4 alone make them differ.
  EXPECT_NE(IPAddress(), IPAddress::IPv4AllZeros());
}

TEST(IPAddressTest, ConvertsBetweenIPv4AndMappedForms) {
  const IPAddress v4(1, 2, 3, 4);
  const IPAddress mapped = ConvertIPv4ToIPv4MappedIPv6(v4);
  EXPECT_TRUE(mapped.IsIPv4MappedIPv6());
  EXPECT_EQ(mapped, *IPAddress::FromIPLiteral("::ffff:1.2.3.4"));
  EXPECT_EQ(ConvertIPv4MappedIPv6ToIPv4(mapped), v4);
  EXPECT_FALSE(v4.IsIPv4MappedIPv6());
  // The last four bytes are the same as in the mapped form, but the two bytes before them are zero
  // instead of 0xff.
  EXPECT_FALSE(IPAddress::FromIPLiteral("::1.2.3.4")->IsIPv4MappedIPv6());
  // Here the 0xff bytes are in place, but the first group is 1, so the prefix does not match.
  EXPECT_FALSE(IPAddress::FromIPLiteral("1::ffff:1.2.3.4")->IsIPv4MappedIPv6());
}

TEST(IPAddressTest, ClassifiesLoopbackAndZero) {
  struct {
    const char* literal;
    bool loopback;
    bool zero;
  } cases[] = {
      {"127.0.0.1", true, false}, {"127.255.1.2", true, false}, {"128.0.0.1", false, false},
      {"::1", true, false},       {"::2", false, false},        {"::ffff:127.0.0.1", false, false},
      {"0.0.0.0", false, true},   {"::", false, true},          {"10.0.0.1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    const IPAddress address = *IPAddress::FromIPLiteral(c.literal);
    EXPECT_EQ(address.IsLoopback(), c.loopback);
    EXPECT_EQ(address.IsZero(), c.zero);
  }
  // An empty address has no bytes to test, so it must count as neither zero nor loopback.
  EXPECT_FALSE(IPAddress().IsZero());
  EXPECT_FALSE(IPAddress().IsLoopback());
}

TEST(IPAddressTest, WellKnownAddresses) {
  EXPECT_EQ(IPAddress::IPv4Localhost().ToString(), "127.0.0.1");
  EXPECT_EQ(IPAddress::IPv6Localhost().ToString(), "::1");
  EXPECT_EQ(IPAddress::IPv4AllZeros().ToString(), "0.0.0.0");
  EXPECT_EQ(IPAddress::IPv6AllZeros().ToString(), "::");
  EXPECT_EQ(IPAddress().ToString(), "");
  // An empty span has neither of the two accepted lengths, so the constructor yields the empty
  // address.
  EXPECT_FALSE(IPAddress(std::span<const uint8_t>()).IsValid());
}

}  // namespace
}  // namespace ostrel::net
