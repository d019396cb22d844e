/*
 * Checks that token matching trims blanks, ignores case and compares whole tokens, and that an
 * absent header matches nothing.
 */
#include "ostrel/net/server/http_server_request_info.h"

#include <gtest/gtest.h>

namespace ostrel::net {
namespace {

TEST(HttpServerRequestInfoTest, HasHeaderValueMatchesTrimmedTokensIgnoringCase) {
  HttpServerRequestInfo info;
  info.headers["connection"] = "Keep-Alive,\t Close ";
  info.headers["upgrade"] = "websocket2";
  EXPECT_TRUE(info.HasHeaderValue("connection", "close"));
  EXPECT_TRUE(info.HasHeaderValue("connection", "keep-alive"));
  EXPECT_FALSE(info.HasHeaderValue("upgrade", "websocket"));
  EXPECT_FALSE(info.HasHeaderValue("host", "close"));
  // The plain lookup returns the stored value untouched, with its tab and trailing blank.
  EXPECT_EQ(info.GetHeaderValue("connection"), "Keep-Alive,\t Close ");
  EXPECT_EQ(info.GetHeaderValue("host"), "");
}

}  // namespace
}  // namespace ostrel::net
