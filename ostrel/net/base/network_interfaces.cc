/*
 * Turns the list from getifaddrs into one NetworkInterface per usable address, skipping entries by
 * flags first and by address family second.
 */
#include "ostrel/net/base/network_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "ostrel/net/base/ip_endpoint.h"

namespace ostrel::net {

bool GetNetworkList(NetworkInterfaceList* networks) {
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) return false;
  // Frees the list on every way out of the function; the loop below borrows its entries.
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> interfaces(head, &freeifaddrs);
  for (const ifaddrs* entry = head; entry != nullptr; entry = entry->ifa_next) {
    const unsigned int flags = entry->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
    // getifaddrs gives a null address for an interface that has none.
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    IPEndPoint endpoint;
    const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (!endpoint.FromSockAddr(entry->ifa_addr, length)) continue;
    // The name is copied into a std::string, so it outlives the freed list.
    networks->push_back(NetworkInterface{entry->ifa_name, endpoint.address()});
  }
  return true;
}

}  // namespace ostrel::net
