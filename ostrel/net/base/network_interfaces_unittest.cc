/*
 * Checks the interface list and the host name of whatever machine runs the tests. An empty list
 * passes, since the checks apply to the entries that are present.
 */
#include "ostrel/net/base/network_interfaces.h"

#include "gtest/gtest.h"
#include "ostrel/net/base/host_name.h"

namespace ostrel::net {
namespace {

TEST(NetworkInterfacesTest, ListsNoLoopbackAddresses) {
  NetworkInterfaceList networks;
  ASSERT_TRUE(GetNetworkList(&networks));
  for (const NetworkInterface& network : networks) {
    SCOPED_TRACE(network.name);
    EXPECT_FALSE(network.name.empty());
    EXPECT_TRUE(network.address.IsValid());
    EXPECT_FALSE(network.address.IsLoopback());
  }
}

TEST(HostNameTest, HostNameIsNotEmpty) { EXPECT_FALSE(GetHostName().empty()); }

}  // namespace
}  // namespace ostrel::net
