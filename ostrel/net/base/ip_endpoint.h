#ifndef OSTREL_NET_BASE_IP_ENDPOINT_H_
#define OSTREL_NET_BASE_IP_ENDPOINT_H_

#include <sys/socket.h>

#include <compare>
#include <cstdint>
#include <string>

#include "ostrel/net/base/ip_address.h"

namespace ostrel::net {

// An IP address with a port.
class IPEndPoint {
 public:
  IPEndPoint() = default;
  IPEndPoint(const IPAddress& address, uint16_t port) : address_(address), port_(port) {}

  const IPAddress& address() const { return address_; }
  uint16_t port() const { return port_; }

  // AF_INET or AF_INET6; AF_UNSPEC for an empty address.
  int GetFamily() const;

  // Fills a sockaddr_in or sockaddr_in6. False when the address is empty or
  // *address_length is too small; on success *address_length is the size used.
  bool ToSockAddr(sockaddr* address, socklen_t* address_length) const;
  // False (and this end point unchanged) for anything but a complete
  // sockaddr_in or sockaddr_in6.
  bool FromSockAddr(const sockaddr* address, socklen_t address_length);

  // "1.2.3.4:80" or "[::1]:80".
  std::string ToString() const;
  // The address alone, IPv6 without brackets.
  std::string ToStringWithoutPort() const;

  friend bool operator==(const IPEndPoint&, const IPEndPoint&) = default;
  friend std::strong_ordering operator<=>(const IPEndPoint&, const IPEndPoint&) = default;

 private:
  IPAddress address_;
  uint16_t port_ = 0;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_IP_ENDPOINT_H_
