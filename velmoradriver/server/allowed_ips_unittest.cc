/*
 * Covers the way from the text of an allow list to the decision about a peer. Two parameterized
 * suites feed ParseAllowList with values it accepts and values it refuses, and the remaining tests
 * check peers against a list and look at the refusal response. The expected lists are compared in
 * order, so they also fix the sequence in which ParseAllowList appends.
 */
#include "velmoradriver/server/allowed_ips.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ostrel::net::IPAddress;
using ostrel::net::IPEndPoint;

namespace {

// Comparing text keeps the expected lists readable and makes a failure print addresses.
std::vector<std::string> ToStrings(const std::vector<IPAddress>& addresses) {
  std::vector<std::string> texts;
  for (const IPAddress& address : addresses) texts.push_back(address.ToString());
  return texts;
}

struct AllowListCase {
  const char* value;
  std::vector<std::string> expected;
};

class AllowListParseTest : public testing::TestWithParam<AllowListCase> {};

TEST_P(AllowListParseTest, BuildsTheList) {
  std::vector<IPAddress> allow_list;
  std::string bad_entry;
  // An assertion rather than an expectation, because the list is not worth comparing after a
  // failed parse; the bad entry is printed instead.
  ASSERT_TRUE(ParseAllowList(GetParam().value, &allow_list, &bad_entry)) << bad_entry;
  EXPECT_EQ(ToStrings(allow_list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, AllowListParseTest,
    testing::Values(
        AllowListCase{"", {}},
        AllowListCase{"1.2.3.4", {"1.2.3.4", "::ffff:1.2.3.4", "127.0.0.1", "::1", "::ffff:127.0.0.1"}},
        AllowListCase{" \t1.2.3.4\r\n", {"1.2.3.4", "::ffff:1.2.3.4", "127.0.0.1", "::1", "::ffff:127.0.0.1"}},
        AllowListCase{"[fe80::1]", {"fe80::1", "127.0.0.1", "::1", "::ffff:127.0.0.1"}},
        AllowListCase{"::ffff:10.0.0.1", {"::ffff:10.0.0.1", "10.0.0.1", "127.0.0.1", "::1", "::ffff:127.0.0.1"}},
        // Duplicates stay.
        AllowListCase{"127.0.0.1,::1",
                      {"127.0.0.1", "::ffff:127.0.0.1", "::1", "127.0.0.1", "::1", "::ffff:127.0.0.1"}}));

struct BadAllowListCase {
  const char* value;
  const char* bad_entry;
};

class AllowListRefusalTest : public testing::TestWithParam<BadAllowListCase> {};

TEST_P(AllowListRefusalTest, NamesTheFirstBadEntry) {
  std::vector<IPAddress> allow_list;
  std::string bad_entry;
  EXPECT_FALSE(ParseAllowList(GetParam().value, &allow_list, &bad_entry));
  EXPECT_EQ(bad_entry, GetParam().bad_entry);
}

INSTANTIATE_TEST_SUITE_P(Values, AllowListRefusalTest,
                         testing::Values(BadAllowListCase{"1.2.3.4,", ""}, BadAllowListCase{"1.2.3.4,,5.6.7.8", ""},
                                         BadAllowListCase{"host.example, x", "host.example"},
                                         BadAllowListCase{" [1.2.3.4 ", "[1.2.3.4"}, BadAllowListCase{"[]", "[]"},
                                         BadAllowListCase{"1.2.3.4:80", "1.2.3.4:80"},
                                         BadAllowListCase{"[::1%eth0]", "[::1%eth0]"}));

TEST(IsPeerAllowedTest, AnEmptyListAdmitsEveryPeer) {
  EXPECT_TRUE(IsPeerAllowed({}, IPEndPoint(IPAddress(8, 8, 8, 8), 1234)));
}

TEST(IsPeerAllowedTest, ChecksTheAddressAlone) {
  std::vector<IPAddress> allow_list;
  std::string bad_entry;
  ASSERT_TRUE(ParseAllowList("1.2.3.4", &allow_list, &bad_entry));
  EXPECT_TRUE(IsPeerAllowed(allow_list, IPEndPoint(IPAddress(1, 2, 3, 4), 50000)));
  EXPECT_TRUE(IsPeerAllowed(allow_list, IPEndPoint(*IPAddress::FromIPLiteral("::ffff:1.2.3.4"), 1)));
  EXPECT_TRUE(IsPeerAllowed(allow_list, IPEndPoint(IPAddress::IPv6Localhost(), 1)));
  EXPECT_FALSE(IsPeerAllowed(allow_list, IPEndPoint(IPAddress(1, 2, 3, 5), 50000)));
  EXPECT_FALSE(IsPeerAllowed(allow_list, IPEndPoint(*IPAddress::FromIPLiteral("fe80::1"), 1)));
}

TEST(RefuseUnauthorizedPeerTest, AnswersWith401Text) {
  auto response = RefuseUnauthorizedPeer(IPEndPoint(IPAddress(1, 2, 3, 5), 80));
  EXPECT_EQ(response.status_code(), 401);
  EXPECT_EQ(response.body(), "Unauthorized access");
  // The header's name is matched without regard to case, as HTTP header names are
  // case-insensitive.
  EXPECT_THAT(response.headers(), testing::Contains(testing::Pair(testing::StrCaseEq("content-type"), "text/plain")));
}

}  // namespace
