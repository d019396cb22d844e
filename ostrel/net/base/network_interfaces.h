#ifndef OSTREL_NET_BASE_NETWORK_INTERFACES_H_
#define OSTREL_NET_BASE_NETWORK_INTERFACES_H_

#include <string>
#include <vector>

#include "ostrel/net/base/ip_address.h"

namespace ostrel::net {

// One address of a network interface of this machine.
struct NetworkInterface {
  std::string name;  // e.g. "eth0"
  IPAddress address;
};

using NetworkInterfaceList = std::vector<NetworkInterface>;

// The IPv4 and IPv6 addresses of the interfaces that are up and running and
// are not loopback interfaces (virtual ones included), one entry per address.
// False when the interfaces cannot be read.
bool GetNetworkList(NetworkInterfaceList* networks);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_NETWORK_INTERFACES_H_
