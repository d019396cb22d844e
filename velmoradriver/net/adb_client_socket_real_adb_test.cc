/*
 * Runs queries through AdbClientSocket against a running adb server instead of scripted replies,
 * to check that the parsing of status and length fits what the server sends.
 */
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/support/real_adb_server.h"
#include "velmoradriver/net/adb_client_socket.h"
#include "velmoradriver/net/adb_client_socket_test_util.h"

namespace {

using ::testing::HasSubstr;

class RealAdbServerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test body be skipped, so no query runs without a server.
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  ostrel::net::TestIOThread io_thread_;
  RealAdbServer server_;
};

TEST_F(RealAdbServerTest, AnswersHostQueries) {
  AdbOutcome version = RunAdbQuery(io_thread_, server_.port(), "host:version");
  EXPECT_EQ(0, version.result);
  int protocol_version = 0;
  // The length digits are already removed; these four are the reply itself.
  EXPECT_TRUE(version.response.size() == 4 && ostrel::HexStringToInt(version.response, &protocol_version))
      << version.response;

  AdbOutcome devices = RunAdbQuery(io_thread_, server_.port(), "host:devices");
  EXPECT_EQ(0, devices.result);
  // With no devices listed, nothing is left after the status and length.
  EXPECT_EQ("", devices.response);

  AdbOutcome transport = RunAdbQuery(io_thread_, server_.port(), "host:transport:no-such-device");
  // A refusal gives 1, with the server's own message as the text.
  EXPECT_EQ(1, transport.result);
  EXPECT_THAT(transport.response, HasSubstr("not found"));
}

}  // namespace
