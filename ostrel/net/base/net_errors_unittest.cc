/*
 * Pins the printed names, the numeric codes and the errno mapping of the net errors to fixed
 * values. The list test walks GetNetErrorList once and uses two sets to find repeats, while the
 * other tests compare single values. Renumbering one of the codes written out here therefore fails
 * even if the list still agrees with itself.
 */
#include "ostrel/net/base/net_errors.h"

#include <cerrno>
#include <set>
#include <string>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

TEST(NetErrorsTest, ShortAndLongNames) {
  EXPECT_EQ(ErrorToShortString(OK), "OK");
  EXPECT_EQ(ErrorToShortString(ERR_IO_PENDING), "ERR_IO_PENDING");
  EXPECT_EQ(ErrorToShortString(-109), "ERR_ADDRESS_UNREACHABLE");
  EXPECT_EQ(ErrorToShortString(-147), "ERR_ADDRESS_IN_USE");
  EXPECT_EQ(ErrorToShortString(-12345), "ERR_UNKNOWN(-12345)");
  EXPECT_EQ(ErrorToString(ERR_CONNECTION_REFUSED), "net::ERR_CONNECTION_REFUSED");
  EXPECT_EQ(ErrorToString(OK), "net::OK");
}

TEST(NetErrorsTest, CodesUsedByTheDriverHaveTheirKnownValues) {
  EXPECT_EQ(ERR_FAILED, -2);
  EXPECT_EQ(ERR_ABORTED, -3);
  EXPECT_EQ(ERR_INVALID_ARGUMENT, -4);
  EXPECT_EQ(ERR_NAME_NOT_RESOLVED, -105);
  EXPECT_EQ(ERR_ADDRESS_UNREACHABLE, -109);
  EXPECT_EQ(ERR_MSG_TOO_BIG, -142);
  EXPECT_EQ(ERR_ADDRESS_IN_USE, -147);
  EXPECT_EQ(ERR_CERT_DATE_INVALID, -201);
  EXPECT_EQ(ERR_EMPTY_RESPONSE, -324);
}

TEST(NetErrorsTest, ListHasDistinctNamesAndCodesAndTheWholeConnectionRange) {
  const std::span<const NetErrorInfo> list = GetNetErrorList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().name, "IO_PENDING");
  EXPECT_EQ(list.back().name, "DNS_NAME_HTTPS_ONLY");
  std::set<std::string_view> names;
  std::set<int> codes;
  int connection_range = 0;
  for (const NetErrorInfo& info : list) {
    // insert().second is false when the value is already in the set, so a repeated name or code
    // fails and is printed.
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_TRUE(codes.insert(info.code).second) << info.code;
    // Counts the codes from -199 to -100 inclusive. An error added to or removed from that range
    // changes the total compared below.
    if (info.code <= -100 && info.code >= -199) ++connection_range;
  }
  EXPECT_EQ(connection_range, 70);
}

TEST(NetErrorsTest, MapsSystemErrors) {
  EXPECT_EQ(MapSystemError(0), OK);
  EXPECT_EQ(MapSystemError(EAGAIN), ERR_IO_PENDING);
  EXPECT_EQ(MapSystemError(ECONNREFUSED), ERR_CONNECTION_REFUSED);
  EXPECT_EQ(MapSystemError(EADDRINUSE), ERR_ADDRESS_IN_USE);
  EXPECT_EQ(MapSystemError(EPIPE), ERR_CONNECTION_RESET);
  EXPECT_EQ(MapSystemError(EHOSTUNREACH), ERR_ADDRESS_UNREACHABLE);
  EXPECT_EQ(MapSystemError(EMSGSIZE), ERR_MSG_TOO_BIG);
  // Stands for the errno values without a closer match.
  EXPECT_EQ(MapSystemError(ELOOP), ERR_FAILED);
}

}  // namespace
}  // namespace ostrel::net
