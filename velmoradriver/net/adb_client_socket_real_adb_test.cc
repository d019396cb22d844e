#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/process/process.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "velmoradriver/net/adb_client_socket.h"
#include "velmoradriver/net/adb_client_socket_test_util.h"

namespace {

using ::testing::HasSubstr;

constexpr char kAdbPath[] = "/usr/bin/adb";
constexpr ostrel::TimeDelta kStartWait = ostrel::TimeDelta::FromSeconds(20);
constexpr ostrel::TimeDelta kStopWait = ostrel::TimeDelta::FromSeconds(5);

// Debian's adb server, on a port and with a HOME of its own so that it meets
// no other server and no user's keys; stopped when the test ends.
class RealAdbServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.CreateUnique());
    port_ = UnusedPort();
    ostrel::LaunchOptions options;
    options.environment = ostrel::GetCurrentEnvironment();
    (*options.environment)["HOME"] = home_.GetPath().value();
    server_ = ostrel::LaunchProcess({kAdbPath, "-P", std::to_string(port_), "server", "nodaemon"}, options);
    ASSERT_TRUE(server_.IsValid());
    ASSERT_TRUE(WaitUntilAccepting());
  }

  void TearDown() override {
    if (!server_.IsValid()) return;
    EXPECT_EQ(0, RunAdbQuery(io_thread_, port_, "host:kill").result);
    if (!server_.WaitForExitWithTimeout(kStopWait, nullptr)) server_.Terminate(0, true, kStopWait);
  }

  bool WaitUntilAccepting() {
    ostrel::net::IPEndPoint address(ostrel::net::IPAddress::IPv4Localhost(), static_cast<uint16_t>(port_));
    ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kStartWait;
    while (!ostrel::net::BlockingSocket::Connect(address).valid()) {
      if (ostrel::TimeTicks::Now() > deadline || server_.GetTerminationStatus(nullptr) != ostrel::STILL_RUNNING) {
        return false;
      }
      ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(50));
    }
    return true;
  }

  ostrel::net::TestIOThread io_thread_;
  ostrel::OwnedTempDir home_;
  int port_ = 0;
  ostrel::Process server_;
};

TEST_F(RealAdbServerTest, AnswersHostQueries) {
  AdbOutcome version = RunAdbQuery(io_thread_, port_, "host:version");
  EXPECT_EQ(0, version.result);
  int protocol_version = 0;
  EXPECT_TRUE(version.response.size() == 4 && ostrel::HexStringToInt(version.response, &protocol_version))
      << version.response;

  AdbOutcome devices = RunAdbQuery(io_thread_, port_, "host:devices");
  EXPECT_EQ(0, devices.result);
  EXPECT_EQ("", devices.response);

  AdbOutcome transport = RunAdbQuery(io_thread_, port_, "host:transport:no-such-device");
  EXPECT_EQ(1, transport.result);
  EXPECT_THAT(transport.response, HasSubstr("not found"));
}

}  // namespace
