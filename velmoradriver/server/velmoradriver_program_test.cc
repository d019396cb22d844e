// Runs the built driver program and watches what it prints and serves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/process/process.h"
#include "ostrel/base/process/test_pipe.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/time.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/version.h"

using ostrel::net::BlockingSocket;
using ostrel::net::IPAddress;
using ostrel::net::IPEndPoint;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Also passed as argv[0], which is why the usage line is expected to show this path.
constexpr char kProgram[] = VELMORADRIVER_PROGRAM_PATH;
constexpr char kStartedLine[] = "VelmoraDriver was started successfully.";
const ostrel::TimeDelta kExitWait = ostrel::TimeDelta::FromSeconds(20);

// The listener is a temporary and closes when this statement ends, so the port is free again on
// return, and open to others too.
uint16_t FindFreePort() { return ostrel::net::BlockingListener(IPAddress::IPv4Localhost()).address().port(); }

std::string PortSwitch(uint16_t port) { return "--port=" + ostrel::NumberToString(static_cast<unsigned>(port)); }

// The driver started with `switches`, its standard output on a pipe.
class Driver {
 public:
  // Puts the program path in front of the switches and makes the pipe's write end the child's
  // descriptor 1.
  explicit Driver(const std::vector<std::string>& switches) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), switches.begin(), switches.end());
    ostrel::LaunchOptions options;
    options.fds_to_remap = {{stdout_.write_fd(), 1}};
    process_ = ostrel::LaunchProcess(argv, options);
    // The child has its own copy of the write end. Were this one left open, reading would never
    // see the end of the output after the program exits.
    stdout_.CloseWrite();
  }
  ~Driver() {
    // Ends a driver that a test leaves running, such as those that are never sent a shutdown.
    if (process_.IsValid()) process_.Terminate(0, true, kExitWait);
  }

  // The output up to and with the line that reports the listeners running,
  // or all of it when the program ends first.
  std::string ReadUntilStarted() {
    std::string output;
    while (true) {
      // An empty line is taken as the end of the output.
      std::string line = stdout_.Read(/*one_line=*/true);
      if (line.empty()) return output;
      output += line + "\n";
      if (line == kStartedLine) return output;
    }
  }
  // Returns only once the output is closed, so use it when the program is expected to end by
  // itself.
  std::string ReadRest() { return stdout_.Read(); }
  // -1 when the program does not end in time.
  int WaitForExit() {
    int exit_code = -1;
    return process_.WaitForExitWithTimeout(kExitWait, &exit_code) ? exit_code : -1;
  }

 private:
  ostrel::TestPipe stdout_;
  ostrel::Process process_;
};

// A driver on a port that was free when probed. A test running beside this
// one can bind that port (on either loopback address) before the driver
// does, so a driver that finds it taken is started again on a fresh one.
struct StartedDriver {
  std::unique_ptr<Driver> driver;
  uint16_t port;
  std::string output;  // up to and with the started line
};

// Tries up to five ports. Assigning a new driver destroys the one before it, and after the last
// attempt the result is returned as it is, so that the caller's checks show the failure.
StartedDriver StartOnFreePort(const std::vector<std::string>& switches) {
  constexpr int kAttempts = 5;
  StartedDriver started;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    started.port = FindFreePort();
    std::vector<std::string> argv = {PortSwitch(started.port)};
    argv.insert(argv.end(), switches.begin(), switches.end());
    started.driver = std::make_unique<Driver>(argv);
    started.output = started.driver->ReadUntilStarted();
    // The text leaves out the IP version in front of "port", so it matches whichever address was
    // taken. Any other output, even a failure, ends the retries.
    if (started.output.find("port not available. Exiting...") == std::string::npos) break;
  }
  return started;
}

struct Outcome {
  int exit_code;
  std::string output;
};

// Reads all the output before waiting for the exit: a program blocked on a full pipe could not
// end.
Outcome RunToEnd(const std::vector<std::string>& switches) {
  Driver driver(switches);
  std::string output = driver.ReadRest();
  return {driver.WaitForExit(), output};
}

// Connects over IPv4 loopback whatever `host` says, so a test can send a foreign Host header from
// a local peer.
std::string Request(uint16_t port, const std::string& path, const std::string& host) {
  BlockingSocket socket = BlockingSocket::Connect(IPEndPoint(IPAddress::IPv4Localhost(), port));
  EXPECT_TRUE(socket.valid());
  EXPECT_TRUE(socket.SendAll("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n"));
  return socket.ReadHttpResponse();
}

std::string LocalHost(uint16_t port) { return "127.0.0.1:" + ostrel::NumberToString(static_cast<unsigned>(port)); }

TEST(VelmoraDriverProgramTest, HelpWinsOverEveryOtherOption) {
  for (const char* help : {"--help", "--h"}) {
    // "--port=abc" stands first and would be refused on its own, so exit code 0 shows that help is
    // looked at before the options are parsed.
    const Outcome outcome = RunToEnd({"--port=abc", help});
    EXPECT_EQ(outcome.exit_code, 0) << help;
    EXPECT_THAT(outcome.output,
                StartsWith(std::string("Usage: ") + kProgram +
                           " [OPTIONS]\n\nOptions\n  --port=PORT                     port to listen on\n"));
    EXPECT_THAT(outcome.output, EndsWith("  --allowed-ips                   comma-separated allowlist of remote IP "
                                         "addresses which are allowed to connect to VelmoraDriver\n"));
  }
}

TEST(VelmoraDriverProgramTest, PrintsTheVersion) {
  for (const char* version : {"--version", "--v"}) {
    const Outcome outcome = RunToEnd({version, "--port=x"});
    EXPECT_EQ(outcome.exit_code, 0);
    // Fixes the major version at 94 and leaves the rest open: one or more dotted numbers, then
    // some text in parentheses. A new major version means changing this pattern.
    EXPECT_THAT(outcome.output, testing::MatchesRegex("VelmoraDriver 94(\\.[0-9]+)+ \\(.+\\)\n"));
  }
}

TEST(VelmoraDriverProgramTest, RefusesInvalidOptionsBeforeStarting) {
  const struct {
    std::vector<std::string> switches;
    const char* message;
  } kCases[] = {
      {{"--port=65536"}, "Invalid port. Exiting...\n"},
      {{"--port=-1"}, "Invalid port. Exiting...\n"},
      {{"--port=9515x"}, "Invalid port. Exiting...\n"},
      {{"--adb-port=x"}, "Invalid adb-port. Exiting...\n"},
      {{"--allowed-ips=1.2.3.4,"}, "Invalid IP address . Exiting...\n"},
  };
  for (const auto& c : kCases) {
    const Outcome outcome = RunToEnd(c.switches);
    EXPECT_EQ(outcome.exit_code, 1) << c.switches[0];
    // Compares the whole output, so a start-up line printed before the refusal would fail the
    // test.
    EXPECT_EQ(outcome.output, c.message);
  }
}

TEST(VelmoraDriverProgramTest, ExitsWhenTheIPv4PortIsTaken) {
  // Stays open until the end of the test, so the port is still taken while the driver tries to
  // bind it.
  ostrel::net::BlockingListener taken(IPAddress::IPv4Localhost());
  const Outcome outcome = RunToEnd({PortSwitch(taken.address().port())});
  EXPECT_EQ(outcome.exit_code, 1);
  // The leading newline shows that other lines were printed before the failure: the port is tried
  // only after the start-up output has begun.
  EXPECT_THAT(outcome.output, EndsWith("\nIPv4 port not available. Exiting...\n"));
}

TEST(VelmoraDriverProgramTest, ServesLocalRequestsUntilShutdown) {
  StartedDriver started = StartOnFreePort({});
  const uint16_t port = started.port;
  // With no switches the full output is known: version and port, the local-only line, the security
  // notice and the started line.
  EXPECT_EQ(started.output, "Starting VelmoraDriver " + std::string(kVelmoraDriverVersion) + " on port " +
                                ostrel::NumberToString(static_cast<unsigned>(port)) +
                                "\nOnly local connections are allowed.\n" + GetSecurityNotice() + "\n" + kStartedLine +
                                "\n");

  // The status reply is a legacy envelope; what it reports is the handler's.
  const std::string status = Request(port, "/status", LocalHost(port));
  EXPECT_THAT(status, StartsWith("HTTP/1.1 200 "));
  // The body starts after the blank line that ends the headers; the 4 skips "\r\n\r\n" itself.
  const std::unique_ptr<ostrel::Value> envelope = ostrel::JsonReader::Read(status.substr(status.find("\r\n\r\n") + 4));
  ASSERT_TRUE(envelope && envelope->is_dict()) << status;
  EXPECT_NE(envelope->GetDict().FindKeyOfType("sessionId", ostrel::Value::Type::STRING), nullptr);
  EXPECT_NE(envelope->GetDict().FindKeyOfType("status", ostrel::Value::Type::INTEGER), nullptr);
  EXPECT_TRUE(envelope->GetDict().HasKey("value"));

  // The peer is still loopback here, so it is the Host header alone that gets the request refused.
  const std::string refusal = Request(port, "/status", "example.com");
  EXPECT_THAT(refusal, StartsWith("HTTP/1.1 500 "));
  EXPECT_THAT(refusal, EndsWith("Host header or origin header is specified and is not whitelisted or localhost."));

  EXPECT_THAT(Request(port, "/shutdown", LocalHost(port)), StartsWith("HTTP/1.1 200 "));
  // Shutdown is answered first and the program then ends by itself with 0, before the destructor
  // of Driver would terminate it.
  EXPECT_EQ(started.driver->WaitForExit(), 0);
}

TEST(VelmoraDriverProgramTest, QuietOptionsLeaveOnlyTheStartedLine) {
  for (const char* quiet : {"--silent", "--log-level=OFF"}) {
    // The started line is printed even when quiet, and ReadUntilStarted depends on that to return
    // while the driver goes on running.
    EXPECT_EQ(StartOnFreePort({quiet}).output, std::string(kStartedLine) + "\n") << quiet;
  }
}

// An empty list opens the driver to all peers and a filled one limits it. The second case has a
// space before the address: it is accepted, and the line repeats the value with the space kept.
TEST(VelmoraDriverProgramTest, AnnouncesRemoteAccess) {
  const struct {
    const char* allow_list_switch;
    const char* line;
  } kCases[] = {
      {"--allowed-ips=", "All remote connections are allowed. Use an allowlist instead!"},
      {"--whitelisted-ips= 1.2.3.4", "Remote connections are allowed by an allowlist ( 1.2.3.4)."},
  };
  for (const auto& c : kCases) {
    const StartedDriver started = StartOnFreePort({c.allow_list_switch});
    EXPECT_THAT(started.output, HasSubstr(std::string("\n") + c.line + "\n"));
    EXPECT_THAT(started.output, EndsWith(std::string(kStartedLine) + "\n"));
    // Loopback peers are on every allow-list.
    EXPECT_THAT(Request(started.port, "/status", LocalHost(started.port)), StartsWith("HTTP/1.1 200 "));
  }
}

}  // namespace
