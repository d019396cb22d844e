/*
 * Checks the text forms of an end point and its conversion to and from socket structures,
 * including the refusals.
 */
#include "ostrel/net/base/ip_endpoint.h"

#include <netinet/in.h>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

TEST(IPEndPointTest, TextForms) {
  const IPEndPoint v4(IPAddress(1, 2, 3, 4), 80);
  EXPECT_EQ(v4.ToString(), "1.2.3.4:80");
  EXPECT_EQ(v4.ToStringWithoutPort(), "1.2.3.4");
  const IPEndPoint v6(IPAddress::IPv6Localhost(), 9515);
  EXPECT_EQ(v6.ToString(), "[::1]:9515");
  EXPECT_EQ(v6.ToStringWithoutPort(), "::1");
}

// One end point per family is written to a sockaddr and read back. The length that ToSockAddr
// reports is passed on to FromSockAddr, so a wrong size would fail the trip.
TEST(IPEndPointTest, RoundTripsThroughSockAddr) {
  for (const IPEndPoint& endpoint :
       {IPEndPoint(IPAddress(10, 1, 2, 3), 443), IPEndPoint(*IPAddress::FromIPLiteral("2001:db8::7"), 65535)}) {
    SCOPED_TRACE(endpoint.ToString());
    sockaddr_storage storage;
    socklen_t length = sizeof(storage);
    ASSERT_TRUE(endpoint.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length));
    EXPECT_EQ(storage.ss_family, endpoint.GetFamily());
    IPEndPoint back;
    ASSERT_TRUE(back.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length));
    EXPECT_EQ(back, endpoint);
  }
}

TEST(IPEndPointTest, RefusesShortOrUnknownSockAddr) {
  sockaddr_storage storage;
  // One byte short of what IPv6 needs.
  socklen_t length = sizeof(sockaddr_in6) - 1;
  const IPEndPoint v6(IPAddress::IPv6Localhost(), 1);
  EXPECT_FALSE(v6.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length));
  // With the full capacity restored, only the empty address can cause the refusal.
  length = sizeof(storage);
  EXPECT_FALSE(IPEndPoint().ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length));

  ASSERT_TRUE(v6.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length));
  // Given a value unlike the one in storage, so that a partial write by a failed call would show.
  IPEndPoint endpoint(IPAddress(1, 1, 1, 1), 7);
  EXPECT_FALSE(endpoint.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), sizeof(sockaddr_in6) - 1));
  // The size is now ample, so the family alone must be refused.
  storage.ss_family = AF_UNIX;
  EXPECT_FALSE(endpoint.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), sizeof(storage)));
  EXPECT_EQ(endpoint, IPEndPoint(IPAddress(1, 1, 1, 1), 7));
}

}  // namespace
}  // namespace ostrel::net
