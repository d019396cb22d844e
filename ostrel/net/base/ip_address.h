#ifndef OSTREL_NET_BASE_IP_ADDRESS_H_
#define OSTREL_NET_BASE_IP_ADDRESS_H_

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::net {

// An IPv4 (4 bytes) or IPv6 (16 bytes) address, or empty (invalid). Two
// addresses are equal only when they have the same length and the same bytes,
// so 1.2.3.4 and ::ffff:1.2.3.4 differ.
class IPAddress {
 public:
  static constexpr size_t kIPv4AddressSize = 4;
  static constexpr size_t kIPv6AddressSize = 16;

  IPAddress() = default;
  IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  // Any other length than 4 or 16 gives an empty address.
  explicit IPAddress(std::span<const uint8_t> bytes);

  static IPAddress IPv4Localhost();
  static IPAddress IPv6Localhost();
  static IPAddress IPv4AllZeros();
  static IPAddress IPv6AllZeros();

  // A dotted quad ("1.2.3.4", decimal, no leading zeros) or an IPv6 literal
  // without brackets and without a zone id.
  static std::optional<IPAddress> FromIPLiteral(std::string_view literal);
  // Leaves the address unchanged when the literal does not parse.
  bool AssignFromIPLiteral(std::string_view literal);

  bool IsValid() const { return size_ != 0; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  bool IsIPv4() const { return size_ == kIPv4AddressSize; }
  bool IsIPv6() const { return size_ == kIPv6AddressSize; }
  bool IsIPv4MappedIPv6() const;
  // 127.0.0.0/8 and ::1; an IPv4-mapped address is not loopback.
  bool IsLoopback() const;
  bool IsZero() const;

  std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

  // Dotted quad, or RFC 5952 text for IPv6 (IPv4-mapped addresses end in a
  // dotted quad). Empty for an empty address.
  std::string ToString() const;

  friend bool operator==(const IPAddress& a, const IPAddress& b) {
    return a.size_ == b.size_ && std::equal(a.bytes_.begin(), a.bytes_.begin() + a.size_, b.bytes_.begin());
  }
  // Shorter addresses first, then by bytes.
  friend std::strong_ordering operator<=>(const IPAddress& a, const IPAddress& b);

 private:
  std::array<uint8_t, kIPv6AddressSize> bytes_{};
  size_t size_ = 0;
};

// ::ffff:a.b.c.d for a.b.c.d. The address must be IPv4.
IPAddress ConvertIPv4ToIPv4MappedIPv6(const IPAddress& address);
// a.b.c.d for ::ffff:a.b.c.d. The address must be IPv4-mapped IPv6.
IPAddress ConvertIPv4MappedIPv6ToIPv4(const IPAddress& address);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_IP_ADDRESS_H_
