/*
 * Converts an address and port to and from the socket structures, and prints them. The length of
 * the stored address selects the family in both GetFamily and ToSockAddr, while FromSockAddr goes
 * by the family field and the given length. Ports are kept in host order and swapped only at the
 * sockaddr boundary; address bytes are in network order on both sides and are copied as they are.
 */
#include "ostrel/net/base/ip_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace ostrel::net {

int IPEndPoint::GetFamily() const {
  if (address_.IsIPv4()) return AF_INET;
  if (address_.IsIPv6()) return AF_INET6;
  return AF_UNSPEC;
}

bool IPEndPoint::ToSockAddr(sockaddr* address, socklen_t* address_length) const {
  if (address_.IsIPv4()) {
    // *address_length is the buffer's capacity on entry. It is checked before anything is written,
    // so a failed call leaves both outputs alone.
    if (*address_length < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port_);
    std::memcpy(&in.sin_addr, address_.bytes().data(), IPAddress::kIPv4AddressSize);
    // Built in a local and copied out bytewise, so the caller's buffer needs no particular
    // alignment.
    std::memcpy(address, &in, sizeof(in));
    *address_length = sizeof(in);
    return true;
  }
  if (address_.IsIPv6()) {
    if (*address_length < static_cast<socklen_t>(sizeof(sockaddr_in6))) return false;
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port_);
    std::memcpy(&in6.sin6_addr, address_.bytes().data(), IPAddress::kIPv6AddressSize);
    std::memcpy(address, &in6, sizeof(in6));
    *address_length = sizeof(in6);
    return true;
  }
  return false;
}

bool IPEndPoint::FromSockAddr(const sockaddr* address, socklen_t address_length) {
  if (address == nullptr || address_length < static_cast<socklen_t>(sizeof(sa_family_t))) return false;
  // Copied out rather than cast: the caller's buffer may not be aligned.
  if (address->sa_family == AF_INET && address_length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof(in));
    address_ = IPAddress(std::span(reinterpret_cast<const uint8_t*>(&in.sin_addr), IPAddress::kIPv4AddressSize));
    port_ = ntohs(in.sin_port);
    return true;
  }
  if (address->sa_family == AF_INET6 && address_length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof(in6));
    address_ = IPAddress(std::span(reinterpret_cast<const uint8_t*>(&in6.sin6_addr), IPAddress::kIPv6AddressSize));
    port_ = ntohs(in6.sin6_port);
    return true;
  }
  // Reached for other families and for a known family with too short a length; neither member has
  // been assigned by then.
  return false;
}

std::string IPEndPoint::ToString() const {
  const std::string port = ":" + std::to_string(port_);
  // The brackets keep the colons of the address apart from the one before the port.
  if (address_.IsIPv6()) return "[" + address_.ToString() + "]" + port;
  return address_.ToString() + port;
}

std::string IPEndPoint::ToStringWithoutPort() const { return address_.ToString(); }

}  // namespace ostrel::net
