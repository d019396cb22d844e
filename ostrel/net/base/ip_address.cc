/*
 * Stores IPv4 and IPv6 addresses as raw bytes in network order with a length, and converts them to
 * and from text. Literals go through inet_pton and then the span constructor, while ToString picks
 * one of three forms by length and prefix. The length tells the kinds apart throughout: 0 for
 * empty, 4 for IPv4 and 16 for IPv6.
 */
#include "ostrel/net/base/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "ostrel/base/logging.h"

namespace ostrel::net {
namespace {

constexpr std::array<uint8_t, 12> kIPv4MappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

void AppendIPv4(std::span<const uint8_t> bytes, std::string* out) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out->push_back('.');
    out->append(std::to_string(bytes[i]));
  }
}

// RFC 5952: lower-case hex without leading zeros, the longest run of two or
// more zero groups (the first of equal runs) written as "::".
void AppendIPv6Groups(std::span<const uint8_t> bytes, std::string* out) {
  const size_t groups = bytes.size() / 2;
  // Joins two bytes, high byte first: 0x20 and 0x01 give 0x2001.
  auto group = [&](size_t i) { return (bytes[2 * i] << 8) | bytes[2 * i + 1]; };
  size_t best_start = groups, best_length = 0;
  for (size_t i = 0; i < groups;) {
    if (group(i) != 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < groups && group(end) == 0) ++end;
    // Strictly greater, so that the first of two equally long runs wins.
    if (end - i > best_length) {
      best_start = i;
      best_length = end - i;
    }
    i = end;
  }
  // With best_start at groups, the loop below never meets it and writes all groups out in full.
  if (best_length < 2) best_start = groups;

  char hex[8];
  for (size_t i = 0; i < groups; ++i) {
    if (i == best_start) {
      out->append("::");
      // The loop's own ++i skips the last zero group. For 2001:db8:0:0:1:0:0:1 the run starts at 2
      // with length 2, so i becomes 3 and the loop goes on at group 4.
      i += best_length - 1;
      continue;
    }
    // No colon right after the run, because "::" already ends in one.
    if (i != 0 && i != best_start + best_length) out->push_back(':');
    snprintf(hex, sizeof(hex), "%x", group(i));
    out->append(hex);
  }
}

}  // namespace

IPAddress::IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) : bytes_{b0, b1, b2, b3}, size_(4) {}

IPAddress::IPAddress(std::span<const uint8_t> bytes) {
  // Returning early leaves size_ at 0, which is the empty address.
  if (bytes.size() != kIPv4AddressSize && bytes.size() != kIPv6AddressSize) return;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  size_ = bytes.size();
}

IPAddress IPAddress::IPv4Localhost() { return IPAddress(127, 0, 0, 1); }

IPAddress IPAddress::IPv6Localhost() {
  std::array<uint8_t, kIPv6AddressSize> bytes{};
  bytes[15] = 1;
  return IPAddress(bytes);
}

IPAddress IPAddress::IPv4AllZeros() { return IPAddress(0, 0, 0, 0); }

IPAddress IPAddress::IPv6AllZeros() { return IPAddress(std::array<uint8_t, kIPv6AddressSize>{}); }

std::optional<IPAddress> IPAddress::FromIPLiteral(std::string_view literal) {
  // inet_pton reads up to a NUL; an embedded one would let trailing text pass.
  if (literal.find('\0') != std::string_view::npos) return std::nullopt;
  // inet_pton needs a terminating NUL, which a string_view does not promise.
  const std::string text(literal);
  std::array<uint8_t, kIPv6AddressSize> bytes{};
  if (text.find(':') != std::string::npos) {
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return std::nullopt;
    return IPAddress(bytes);
  }
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) != 1) return std::nullopt;
  return IPAddress(std::span<const uint8_t>(bytes.data(), kIPv4AddressSize));
}

bool IPAddress::AssignFromIPLiteral(std::string_view literal) {
  std::optional<IPAddress> parsed = FromIPLiteral(literal);
  if (!parsed) return false;
  *this = *parsed;
  return true;
}

bool IPAddress::IsIPv4MappedIPv6() const {
  return IsIPv6() && std::equal(kIPv4MappedPrefix.begin(), kIPv4MappedPrefix.end(), bytes_.begin());
}

bool IPAddress::IsLoopback() const {
  if (IsIPv4()) return bytes_[0] == 127;
  return *this == IPv6Localhost();
}

bool IPAddress::IsZero() const {
  // Without IsValid an empty address would pass, since all_of is true for an empty range.
  return IsValid() && std::all_of(bytes_.begin(), bytes_.begin() + size_, [](uint8_t b) { return b == 0; });
}

std::string IPAddress::ToString() const {
  std::string out;
  if (IsIPv4()) {
    AppendIPv4(bytes(), &out);
  } else if (IsIPv4MappedIPv6()) {
    out = "::ffff:";
    AppendIPv4(bytes().subspan(kIPv4MappedPrefix.size()), &out);
  } else if (IsIPv6()) {
    AppendIPv6Groups(bytes(), &out);
  }
  return out;
}

std::strong_ordering operator<=>(const IPAddress& a, const IPAddress& b) {
  if (a.size_ != b.size_) return a.size_ <=> b.size_;
  return std::lexicographical_compare_three_way(a.bytes_.begin(), a.bytes_.begin() + a.size_, b.bytes_.begin(),
                                                b.bytes_.begin() + b.size_);
}

IPAddress ConvertIPv4ToIPv4MappedIPv6(const IPAddress& address) {
  CHECK(address.IsIPv4());
  std::array<uint8_t, IPAddress::kIPv6AddressSize> bytes{};
  std::copy(kIPv4MappedPrefix.begin(), kIPv4MappedPrefix.end(), bytes.begin());
  std::copy(address.bytes().begin(), address.bytes().end(), bytes.begin() + kIPv4MappedPrefix.size());
  return IPAddress(bytes);
}

IPAddress ConvertIPv4MappedIPv6ToIPv4(const IPAddress& address) {
  CHECK(address.IsIPv4MappedIPv6());
  // Dropping the 12 prefix bytes leaves 4, which the constructor takes as IPv4.
  return IPAddress(address.bytes().subspan(kIPv4MappedPrefix.size()));
}

}  // namespace ostrel::net
