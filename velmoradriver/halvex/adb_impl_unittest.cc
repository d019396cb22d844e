/*
 * Checks AdbImpl against a fake adb server: the exact request a method sends, and the status and
 * output it makes of the reply. A table drives most of this, with small factories that wrap a
 * method into an AdbCall writing its output as text, so that one loop can compare them. Further
 * tests cover device order, the file push, refused and accepted names, a server that is not there
 * and the deadline of the wait. Calls block the test thread while the fixture's IO thread does the
 * work.
 */
#include "velmoradriver/halvex/adb_impl.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/fake_adb_server.h"
#include "tests/fakes/fake_environment.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr char kSerial[] = "emulator-5554";
constexpr char kTransport[] = "host:transport:emulator-5554";

// One adb call and what it hands back, written as text.
using AdbCall = std::function<Status(Adb&, std::string* output)>;

class AdbImplTest : public ::testing::Test {
 protected:
  // Uses three other members, which must therefore be declared before adb_; the reverse order of
  // destruction also removes adb_ first.
  AdbImplTest() : adb_(io_thread_.task_runner(), server_.port(), std::make_unique<FakeEnvironment>(variables_)) {}

  ostrel::net::TestIOThread io_thread_;
  FakeAdbServer server_;
  // Shared with the FakeEnvironment inside adb_, so a test can change variables after adb_ has
  // been built.
  std::shared_ptr<std::map<std::string, std::string>> variables_ =
      std::make_shared<std::map<std::string, std::string>>();
  AdbImpl adb_;
};

AdbCall Devices() {
  return [](Adb& adb, std::string* output) {
    // An empty list is written as an empty string, so a failed listing and one without devices
    // give the same output and differ only in status.
    std::vector<std::string> serials;
    Status status = adb.GetDevices(&serials);
    *output = ostrel::JoinString(serials, ",");
    return status;
  };
}

AdbCall Forward(int port) {
  // The captured port is both input and result, hence the mutable lambda. The output shows the
  // port after the call: 41234 in place of 0, or still 9222 when the server answers with 9223.
  return [port](Adb& adb, std::string* output) mutable {
    Status status = adb.ForwardPort(kSerial, "halvex_devtools_remote", &port);
    *output = ostrel::NumberToString(port);
    return status;
  };
}

AdbCall Pid(const std::string& process) {
  return [process](Adb& adb, std::string* output) {
    // Starts at a value that no reply in the table holds, so "-1" in the output proves that a
    // failed search left the caller's variable alone.
    int pid = -1;
    Status status = adb.GetPidByName(kSerial, process, &pid);
    *output = ostrel::NumberToString(pid);
    return status;
  };
}

AdbCall Socket() {
  return [](Adb& adb, std::string* output) {
    // Hands `output` straight through, so it stays empty when no socket is found.
    return adb.GetSocketByPattern(kSerial, "@webview_devtools_remote_.*42", output);
  };
}

AdbCall StatusOnly(std::function<Status(Adb&)> call) {
  return [call](Adb& adb, std::string*) { return call(adb); };
}

TEST_F(AdbImplTest, RequestsAndReplies) {
  const std::string kForward = "host-serial:emulator-5554:forward:tcp:9222;localabstract:halvex_devtools_remote";
  const std::string kForwardAny = "host-serial:emulator-5554:forward:tcp:0;localabstract:halvex_devtools_remote";
  const std::string kPs = "shell:ps && ps -A";
  const std::string kGrep = "shell:grep -a '@webview_devtools_remote_.*42' /proc/net/unix";
  // Expected when the reply is OKAY with a zero length: the empty text reads as port 0, although
  // the server reported success.
  const std::string kNoPortChosen =
      "Failed to forward ports to device emulator-5554. No port chosen: . Perhaps your adb version is out of date. "
      "VelmoraDriver 2.39 and newer require adb version 1.0.38 or newer. Run 'adb version' in your terminal of the "
      "host device to find your version of adb.";
  auto install = StatusOnly([](Adb& adb) { return adb.CheckAppInstalled(kSerial, "com.x"); });
  auto clear = StatusOnly([](Adb& adb) { return adb.ClearAppData(kSerial, "com.x"); });
  auto launch = StatusOnly([](Adb& adb) { return adb.Launch(kSerial, "com.x", ".Main"); });
  // In the first pid row the header line also has nine columns and is passed over only because its
  // last word is NAME, not the process. In the row with "7x" the search stops there, although the
  // next line holds 77.
  struct Case {
    const char* name;
    AdbCall call;
    std::string request;  // the last request sent
    // Replies to host requests have a length field after OKAY or FAIL, while shell output follows
    // OKAY directly and lasts until the connection closes. The reply "OKAY00" breaks off inside
    // the length field and must become an error.
    std::string reply;    // what the server answers
    StatusCode code;
    std::string message;  // part of the status message
    std::string output;
  } cases[] = {
      {"devices: only those in state device, in order", Devices(), "host:devices",
       FakeAdbServer::OkayWithLength(
           "emulator-5554\tdevice\nR58M\toffline\n\n  usb:1-1   device \r\nx\tunauthorized\n"),
       kOk, "", "emulator-5554,usb:1-1"},
      {"devices: none", Devices(), "host:devices", FakeAdbServer::OkayWithLength(""), kOk, "", ""},
      {"devices: refused", Devices(), "host:devices", FakeAdbServer::FailWithLength("no"), kUnknownError,
       "The adb command failed. Extra response: <no>.", ""},
      {"devices: reply shorter than its length field", Devices(), "host:devices", "OKAY00", kUnknownError,
       "The adb command failed. Extra response: <00>.", ""},
      {"forward: the port asked for", Forward(9222), kForward, FakeAdbServer::OkayWithLength("9222"), kOk, "", "9222"},
      {"forward: port 0 takes the port chosen", Forward(0), kForwardAny, FakeAdbServer::OkayWithLength("41234\n"), kOk,
       "", "41234"},
      {"forward: another port than asked", Forward(9222), kForward, FakeAdbServer::OkayWithLength("9223"),
       kUnknownError, "Failed to forward ports to device emulator-5554 with thespecified port: 9222.", "9222"},
      {"forward: no port chosen", Forward(0), kForwardAny, "OKAY0000", kUnknownError, kNoPortChosen, "0"},
      {"forward: refused", Forward(0), kForwardAny, FakeAdbServer::FailWithLength("cannot bind"), kUnknownError,
       "Failed to forward ports to device emulator-5554: . unknown error: The adb command failed. Extra response: "
       "<cannot bind>.",
       "0"},
      {"kill forward", StatusOnly([](Adb& adb) { return adb.KillForwardPort(kSerial, 9222); }),
       "host-serial:emulator-5554:killforward:tcp:9222", "OKAY0000", kOk, "", ""},
      {"kill forward: refused", StatusOnly([](Adb& adb) { return adb.KillForwardPort(kSerial, 9222); }),
       "host-serial:emulator-5554:killforward:tcp:9222", FakeAdbServer::FailWithLength("listener not found"),
       kUnknownError,
       "Failed to kill forward port of device emulator-5554: 9222: . unknown error: The adb command failed. Extra "
       "response: <listener not found>.",
       ""},
      {"installed", install, "shell:pm path com.x", "OKAYpackage:/data/app/com.x/base.apk\n", kOk, "", ""},
      {"not installed", install, "shell:pm path com.x", "OKAY", kUnknownError,
       "com.x is not installed on device emulator-5554", ""},
      {"cleared", clear, "shell:pm clear com.x", "OKAYSuccess\n", kOk, "", ""},
      {"not cleared", clear, "shell:pm clear com.x", "OKAYFailed\n", kUnknownError,
       "Failed to clear data for com.x on device emulator-5554: Failed\n", ""},
      {"debug app whatever the shell says", StatusOnly([](Adb& adb) { return adb.SetDebugApp(kSerial, "com.x"); }),
       "shell:am set-debug-app --persistent com.x", "OKAYError\n", kOk, "", ""},
      {"launched", launch, "shell:am start -W -n com.x/.Main -d data:,", "OKAYStatus: ok\nComplete\n", kOk, "", ""},
      {"not launched", launch, "shell:am start -W -n com.x/.Main -d data:,", "OKAYError: Activity not started\n",
       kUnknownError, "Failed to start com.x on device emulator-5554: Error: Activity not started\n", ""},
      {"force stop whatever the shell says", StatusOnly([](Adb& adb) { return adb.ForceStop(kSerial, "com.x"); }),
       "shell:am force-stop com.x", "OKAYUnknown package\n", kOk, "", ""},
      {"force stop: shell refused", StatusOnly([](Adb& adb) { return adb.ForceStop(kSerial, "com.x"); }),
       "shell:am force-stop com.x", "FAIL0006closed", kUnknownError, "The adb command failed.", ""},
      {"pid: 7 and 11 columns are skipped, 9 taken", Pid("com.x:sandboxed"), kPs,
       "OKAYUSER PID PPID VSZ RSS WCHAN ADDR S NAME\n"
       "u0_a1 11 1 2 3 S com.x:sandboxed\n"
       "u0_a1 12 1 2 3 4 5 6 7 S com.x:sandboxed\n"
       "  u0_a1 4242 1 2 3 4 5 S com.x:sandboxed  \n",
       kOk, "", "4242"},
      {"pid: 8 columns", Pid("com.x"), kPs, "OKAYu0_a1 77 1 2 3 4 S com.x\n", kOk, "", "77"},
      {"pid: second column not a number ends the search", Pid("com.x"), kPs,
       "OKAYu0_a1 7x 1 2 3 4 S com.x\nu0_a1 77 1 2 3 4 S com.x\n", kUnknownError,
       "Failed to get PID for the following process: com.x", "-1"},
      {"pid: no such process", Pid("com.x"), kPs, "OKAYu0_a1 77 1 2 3 4 S com.y\n", kUnknownError,
       "Failed to get PID for the following process: com.x", "-1"},
      {"socket: the first line with a path", Socket(), kGrep,
       "OKAY00000000: 00000002 00000000 00010000 0001 01 1234\n"
       "00000000: 00000002 00000000 00010000 0001 01 5678 @webview_devtools_remote_42\n",
       kOk, "", "@webview_devtools_remote_42"},
      {"socket: none with a path", Socket(), kGrep, "OKAY00000000: 00000002 00000000 00010000 0001 01 1234\n",
       kUnknownError, "Failed to get sockets matching: @webview_devtools_remote_.*42", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row, so that requests() holds only what this row sent. The local adb
    // stands in for the fixture's adb_, which is bound to another server's port.
    FakeAdbServer server;
    AdbImpl adb(io_thread_.task_runner(), server.port(), std::make_unique<FakeEnvironment>(variables_));
    bool is_shell = ostrel::StartsWith(c.request, "shell:");
    // A shell request comes second, after the switch to the device, so the switch needs an answer
    // of its own; without an OKAY there the shell command would not be reached.
    if (is_shell) server.SetReply(kTransport, {"OKAY", true});
    server.SetReply(c.request, {c.reply});

    std::string output;
    Status status = c.call(adb, &output);

    EXPECT_EQ(c.code, status.code()) << status.message();
    // An empty c.message matches any text, so the rows that expect kOk demand nothing of the
    // message.
    EXPECT_THAT(status.message(), HasSubstr(c.message));
    EXPECT_EQ(c.output, output);
    if (is_shell) {
      EXPECT_THAT(server.requests(), ElementsAre(kTransport, c.request));
    } else {
      EXPECT_THAT(server.requests(), ElementsAre(c.request));
    }
  }
}

TEST_F(AdbImplTest, PreferredSerialComesFirstWhenOnline) {
  server_.SetReply("host:devices", {FakeAdbServer::OkayWithLength("a\tdevice\nb\tdevice\nc\toffline\n")});
  struct Case {
    const char* preferred;
    // Only an online device moves to the front: "b" gives b, a, while the offline c, the unknown
    // zz and an empty value leave the server's order.
    std::vector<std::string> devices;
  } cases[] = {{"b", {"b", "a"}}, {"c", {"a", "b"}}, {"zz", {"a", "b"}}, {"", {"a", "b"}}};
  // adb_ stays the same throughout, so the cases also show that the variable is read at each call
  // and not once at construction.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred);
    (*variables_)["ANDROID_SERIAL"] = c.preferred;
    std::vector<std::string> devices;
    ASSERT_TRUE(adb_.GetDevices(&devices).IsOk());
    EXPECT_EQ(c.devices, devices);
  }
}

TEST_F(AdbImplTest, CommandLineFileIsPushedToTheDevice) {
  server_.SetReply(kTransport, {"OKAY", true});
  ASSERT_TRUE(adb_.SetCommandLineFile(kSerial, "/data/local/tmp/halvex-command-line", "halvex", "--a --b=1").IsOk());
  std::vector<FakeAdbServer::SyncPacket> packets = server_.sync_packets();
  // The push must consist of three packets, the third of which is only counted; content this short
  // fits into one DATA packet.
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ("SEND", packets[0].id);
  // The SEND payload is the path and, after a comma, the file mode in decimal.
  EXPECT_EQ("/data/local/tmp/halvex-command-line,384", packets[0].payload);
  EXPECT_EQ("DATA", packets[1].id);
  EXPECT_EQ("halvex --a --b=1\n", packets[1].payload);

  server_.SetSyncDoneReply(FakeAdbServer::FailWithLength("read-only file system"));
  Status refused = adb_.SetCommandLineFile(kSerial, "/data/local/tmp/x", "halvex", "");
  EXPECT_EQ(kUnknownError, refused.code());
  EXPECT_THAT(refused.message(), HasSubstr("The adb command failed. Extra response: <FAIL>."));
}

TEST_F(AdbImplTest, UnsafeNamesAreRefusedBeforeAnythingIsSent) {
  using Call = std::function<Status(Adb&, const std::string&)>;
  // `source` is the kind of name that the message must quote. `call` puts the value in that one
  // position and acceptable names in the others, so the refusal can come only from the value under
  // test.
  struct Target {
    const char* source;
    Call call;
  } targets[] = {
      {"androidDeviceSerial", [](Adb& adb, const std::string& v) { return adb.CheckAppInstalled(v, "com.x"); }},
      {"androidDeviceSerial", [](Adb& adb, const std::string& v) { return adb.KillForwardPort(v, 1); }},
      {"androidDeviceSerial", [](Adb& adb, const std::string& v) { return adb.SetCommandLineFile(v, "/f", "e", ""); }},
      {"androidPackage", [](Adb& adb, const std::string& v) { return adb.CheckAppInstalled(kSerial, v); }},
      {"androidPackage", [](Adb& adb, const std::string& v) { return adb.ClearAppData(kSerial, v); }},
      {"androidPackage", [](Adb& adb, const std::string& v) { return adb.SetDebugApp(kSerial, v); }},
      {"androidPackage", [](Adb& adb, const std::string& v) { return adb.Launch(kSerial, v, ".Main"); }},
      {"androidPackage", [](Adb& adb, const std::string& v) { return adb.ForceStop(kSerial, v); }},
      {"androidActivity", [](Adb& adb, const std::string& v) { return adb.Launch(kSerial, "com.x", v); }},
      {"androidProcess",
       [](Adb& adb, const std::string& v) {
         int pid = 0;
         return adb.GetPidByName(kSerial, v, &pid);
       }},
      {"androidDeviceSocket",
       [](Adb& adb, const std::string& v) {
         int port = 0;
         return adb.ForwardPort(kSerial, v, &port);
       }},
      {"socket pattern",
       [](Adb& adb, const std::string& v) {
         std::string socket;
         return adb.GetSocketByPattern(kSerial, v, &socket);
       }},
      {"command line file",
       [](Adb& adb, const std::string& v) { return adb.SetCommandLineFile(kSerial, v, "halvex", ""); }},
  };
  // Each value breaks the rule for all kinds: it is empty or holds a character that is in none of
  // the sets. The NUL case needs the explicit length 3, since a plain literal would end at the NUL
  // and leave the valid name "a".
  const std::string values[] = {"a;reboot", "a$(reboot)", "a`reboot`",           "a|shell:reboot",
                                "a reboot", "a\nreboot",  "a'reboot'",           "a&&reboot",
                                "a>b",      "",           std::string("a\0b", 3)};
  // Each method checks its names by itself, so all 11 values are tried on all 13 targets, which
  // makes 143 refusals.
  for (const Target& target : targets) {
    for (const std::string& value : values) {
      SCOPED_TRACE(std::string(target.source) + " <" + value + ">");
      Status status = target.call(adb_, value);
      EXPECT_EQ(kInvalidArgument, status.code());
      EXPECT_THAT(status.message(), HasSubstr(std::string("'") + target.source + "'"));
    }
  }
  // The server serves connections in order, so any made above would be
  // counted before this one.
  server_.SetReply("host:devices", {"OKAY0000"});
  std::vector<std::string> devices;
  ASSERT_TRUE(adb_.GetDevices(&devices).IsOk());
  // The one connection is that of GetDevices itself, so the refused calls above opened none.
  EXPECT_EQ(1, server_.connection_count());
}

TEST_F(AdbImplTest, NamesOfTheUsualFormsPass) {
  // The dots and colon in this serial, and the underscores, hyphen and colon in the process name,
  // are the characters beyond letters and digits that must get through.
  const std::string serial = "192.168.1.5:5555";
  server_.SetShellOutput(serial, "ps && ps -A", "u0_a1 77 1 2 3 4 S com.x_y-z:sandboxed_process0\n");
  int pid = 0;
  EXPECT_TRUE(adb_.GetPidByName(serial, "com.x_y-z:sandboxed_process0", &pid).IsOk());
  EXPECT_EQ(77, pid);
}

TEST_F(AdbImplTest, UnreachableServerFailsAtOnceWithTheNetError) {
  // The listener is a temporary that is gone at the end of this statement, so the port was free a
  // moment ago and now nobody listens there, which makes the connect fail.
  int port = ostrel::net::BlockingListener(ostrel::net::IPAddress::IPv4Localhost()).address().port();
  AdbImpl adb(io_thread_.task_runner(), port, std::make_unique<FakeEnvironment>(variables_));
  std::vector<std::string> devices;
  Status listing = adb.GetDevices(&devices);
  Status shell = adb.ForceStop(kSerial, "com.x");
  for (const Status& status : {listing, shell}) {
    EXPECT_EQ(kUnknownError, status.code());
    EXPECT_THAT(status.message(),
                HasSubstr("Failed to run adb command with networking error: net::ERR_CONNECTION_REFUSED. Is the adb "
                          "server running? Extra response: <>."));
  }
}

TEST_F(AdbImplTest, WaitEndsAtItsDeadline) {
  // Nothing signals this buffer, so only the deadline can end the wait. Calling the static
  // WaitForQueryResult with 20 ms spares the test the 30 s that requests use.
  auto buffer = std::make_shared<AdbImpl::ResponseBuffer>();
  std::string response = "untouched";
  Status status = AdbImpl::WaitForQueryResult(buffer, &response, ostrel::TimeDelta::FromMilliseconds(20));
  EXPECT_EQ(kTimeout, status.code());
  // The message counts whole seconds, so 20 ms reads as 0; kCommandTimeout would read as 30.
  EXPECT_THAT(status.message(), HasSubstr("Adb command timed out after 0 seconds"));
  // The caller's string is written only after a result of 0, so a timeout leaves it as it was.
  EXPECT_EQ("untouched", response);
}

}  // namespace
