/*
 * Runs the system's adb server as a child process on a probed loopback port. Start launches it and
 * connects repeatedly until a connection succeeds, taking a new port when the server exits first.
 * The destructor asks the server to quit over adb's own protocol and terminates it if it lingers.
 * Launch, wait and shutdown all rely on port_ holding the port of the latest attempt.
 */
#include "tests/support/real_adb_server.h"

#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/socket/test/blocking_socket.h"

namespace {

constexpr char kAdbPath[] = "/usr/bin/adb";
constexpr ostrel::TimeDelta kStartWait = ostrel::TimeDelta::FromSeconds(20);
constexpr ostrel::TimeDelta kStopWait = ostrel::TimeDelta::FromSeconds(5);
constexpr int kStartAttempts = 5;

ostrel::net::IPEndPoint Loopback(int port) {
  return ostrel::net::IPEndPoint(ostrel::net::IPAddress::IPv4Localhost(), static_cast<uint16_t>(port));
}

}  // namespace

RealAdbServer::~RealAdbServer() {
  if (!server_.IsValid()) return;
  ostrel::net::BlockingSocket connection = ostrel::net::BlockingSocket::Connect(Loopback(port_));
  // An adb request is its length in four hex digits followed by its text: "host:kill" has nine
  // characters, hence 0009.
  EXPECT_TRUE(connection.SendAll("0009host:kill"));
  EXPECT_EQ("OKAY", connection.ReadExactly(4));
  if (!server_.WaitForExitWithTimeout(kStopWait, nullptr)) server_.Terminate(0, true, kStopWait);
}

bool RealAdbServer::Start() {
  if (!home_.CreateUnique()) return false;
  ostrel::LaunchOptions options;
  options.environment = ostrel::GetCurrentEnvironment();
  (*options.environment)["HOME"] = home_.GetPath().value();
  // A test running beside this one can bind the probed port first; the
  // server then exits, and another port is probed.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    // The listener is a temporary, destroyed at the end of this statement, so the port it was
    // given is free for the server to bind.
    port_ = ostrel::net::BlockingListener(ostrel::net::IPAddress::IPv4Localhost()).address().port();
    // "nodaemon" keeps the server in this very process, so server_ can be watched and ended.
    server_ = ostrel::LaunchProcess({kAdbPath, "-P", std::to_string(port_), "server", "nodaemon"}, options);
    if (!server_.IsValid()) return false;
    if (WaitUntilAccepting()) return true;
    // Only an exit earns another attempt. A server that runs but accepts nothing would gain
    // nothing from a new port, and the destructor still ends it.
    if (server_.GetTerminationStatus(nullptr) == ostrel::STILL_RUNNING) return false;
  }
  return false;
}

bool RealAdbServer::WaitUntilAccepting() {
  ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kStartWait;
  while (!ostrel::net::BlockingSocket::Connect(Loopback(port_)).valid()) {
    if (ostrel::TimeTicks::Now() > deadline || server_.GetTerminationStatus(nullptr) != ostrel::STILL_RUNNING) {
      return false;
    }
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(50));
  }
  return true;
}
