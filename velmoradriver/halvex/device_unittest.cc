/*
 * Runs Device over a real AdbImpl against a fake adb server that answers scripted requests and
 * records what it receives. A test scripts the replies for a whole set-up, may then override one
 * to make a step fail, and checks the status, the requests in order and the packets of the command
 * line file. Replies are keyed by the exact request text, so the commands spelled out here must
 * match what the adb client sends.
 */
#include "velmoradriver/halvex/device.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/fake_adb_server.h"
#include "velmoradriver/halvex/adb_impl.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kSerial[] = "emulator-5554";
constexpr char kHalvex[] = "com.halvex.beta";
// Port 0 in the request lets adb choose the local port; the chosen one comes back in the reply.
constexpr char kForwardHalvex[] = "host-serial:emulator-5554:forward:tcp:0;localabstract:halvex_devtools_remote";
constexpr char kPs[] = "ps && ps -A";
// The 77 is the process id that the scripted process list gives. This and the next command must
// use the same one.
constexpr char kWebViewGrep[] = "grep -a '@webview_devtools_remote_.*77' /proc/net/unix";
constexpr char kPlyvaneGrep[] = "grep -a '@plyvane_devtools_remote_.*77' /proc/net/unix";

// Imitates a line of /proc/net/unix, where the socket's path is the last column. An empty path
// gives a line for a socket without a name.
std::string SocketLine(const std::string& path) { return "00000000: 00000002 00000000 00010000 0001 01 5678 " + path; }

// Counts how often the release closure runs, and lets a table test begin each row with a new
// server.
class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() { StartServer(); }

  // A fresh server with nothing scripted and nothing received.
  void StartServer() {
    // The client goes first, as it was made for the port of the server that is replaced next.
    adb_.reset();
    server_ = std::make_unique<FakeAdbServer>();
    adb_ = std::make_unique<AdbImpl>(io_thread_.task_runner(), server_->port());
  }

  std::unique_ptr<Device> MakeDevice() {
    return std::make_unique<Device>(kSerial, adb_.get(), [this]() { ++releases_; });
  }

  // Answers every step of a set-up of `package` started with `activity`,
  // whose process 77 has a WebView socket, forwarded to local port 40001.
  void ScriptSetUp(const std::string& package, const std::string& activity) {
    // Steps that a package does not need are scripted as well; an unused reply has no effect, so
    // one script serves all kinds of package.
    server_->SetShellOutput(kSerial, "pm path " + package, "package:/data/app/base.apk\n");
    server_->SetShellOutput(kSerial, "am set-debug-app --persistent " + package, "");
    server_->SetShellOutput(kSerial, "pm clear " + package, "Success\n");
    server_->SetShellOutput(kSerial, "am start -W -n " + package + "/" + activity + " -d data:,", "Complete\n");
    server_->SetShellOutput(kSerial, kPs, "u0_a1 77 1 2 3 4 S " + package + "\n");
    server_->SetShellOutput(kSerial, kWebViewGrep, SocketLine("@webview_devtools_remote_77") + "\n");
    // Both sockets can be forwarded: the first for a known Halvex package, the second for one
    // whose socket is looked up by process id.
    ScriptForward("halvex_devtools_remote");
    ScriptForward("webview_devtools_remote_77");
  }

  void ScriptForward(const std::string& socket) {
    server_->SetReply("host-serial:emulator-5554:forward:tcp:0;localabstract:" + socket,
                      {FakeAdbServer::OkayWithLength("40001")});
  }

  // The requests sent, without the switches to the device.
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const std::string& request : server_->requests()) {
      // The client selects the device before each shell or sync request; leaving those requests
      // out keeps the expected lists to the steps that matter.
      if (request != std::string("host:transport:") + kSerial) sent.push_back(request);
    }
    return sent;
  }

  // The adb client is declared after the thread and server it uses, so it is destroyed before
  // them.
  ostrel::net::TestIOThread io_thread_;
  std::unique_ptr<FakeAdbServer> server_;
  std::unique_ptr<AdbImpl> adb_;
  int releases_ = 0;
};

// Follows one known package from set-up to release. Neither an activity nor a socket is passed in,
// so both come from the package's traits.
TEST_F(DeviceTest, KnownPackageStartsWithItsCommandLineAndIsUndoneAtTearDown) {
  ScriptSetUp(kHalvex, "com.pendry.android.apps.halvex.Main");
  server_->SetShellOutput(kSerial, std::string("am force-stop ") + kHalvex, "");
  server_->SetReply("host-serial:emulator-5554:killforward:tcp:40001", {"OKAY0000"});
  std::unique_ptr<Device> device = MakeDevice();

  // 0 asks for any port, and SetUp writes the scripted 40001 back into it.
  int port = 0;
  ASSERT_TRUE(device->SetUp(kHalvex, "", "", "", "", "--disable-fre --x=1", false, &port).IsOk());
  EXPECT_EQ(40001, port);
  // The "sync:" request is the writing of the command line file, which has to come after the app
  // data is cleared and before the start. There is no process lookup, since the socket is known.
  EXPECT_THAT(Sent(),
              ElementsAre("shell:pm path com.halvex.beta", "shell:am set-debug-app --persistent com.halvex.beta",
                          "shell:pm clear com.halvex.beta",
                          "sync:", "shell:am start -W -n com.halvex.beta/com.pendry.android.apps.halvex.Main -d data:,",
                          kForwardHalvex));
  std::vector<FakeAdbServer::SyncPacket> packets = server_->sync_packets();
  // Three packets make up the file transfer: the first names the target, the second holds the
  // contents, and the third ends it and is not compared.
  ASSERT_EQ(3u, packets.size());
  EXPECT_EQ("/data/local/tmp/halvex-command-line,384", packets[0].payload);
  // The file starts with the program name, ahead of the arguments, and ends with a newline.
  EXPECT_EQ("halvex --disable-fre --x=1\n", packets[1].payload);

  // Refused because the package is still recorded as active; the check comes before any request is
  // sent.
  EXPECT_THAT(device->SetUp(kHalvex, "", "", "", "", "", false, &port).message(),
              HasSubstr("com.halvex.beta was launched and has not been quit"));

  size_t before_tear_down = Sent().size();
  ASSERT_TRUE(device->TearDown().IsOk());
  // The second call must send nothing: the list below holds each undo step once, although TearDown
  // ran twice.
  ASSERT_TRUE(device->TearDown().IsOk());
  std::vector<std::string> sent = Sent();
  EXPECT_THAT(std::vector<std::string>(sent.begin() + before_tear_down, sent.end()),
              ElementsAre("shell:am force-stop com.halvex.beta", "host-serial:emulator-5554:killforward:tcp:40001"));

  // Tearing down does not give the serial back; that happens when the device is destroyed.
  EXPECT_EQ(0, releases_);
  device.reset();
  EXPECT_EQ(1, releases_);
}

// One row for each branch of the package classification, and two for "com.halvex.webview". With
// "tesk" the name is all letters, so the given socket is used and the debug app is set. The digit
// in "tesk2" sends the same package on to the WebView branch, where the given socket is ignored
// and looked up through process 77 instead. The last package matches no branch and gets no command
// line file.
TEST_F(DeviceTest, PackagesAreStartedAsTheirKindNeeds) {
  struct Case {
    std::string package;
    std::string activity;
    std::string exec_name;
    // "ignored" marks the rows where the socket passed in must have no effect.
    std::string device_socket;
    std::string launched;           // the activity started
    std::string command_line_file;  // empty: none written
    std::string command_line;
    // True for the Halvex package and for the one started by its `exec_name`, false for the
    // others.
    bool sets_debug_app;
    std::string forwarded_socket;
  } cases[] = {
      {"org.ostrel.content_shell_apk", "", "", "", ".ContentShellActivity",
       "/data/local/tmp/content-shell-command-line", "content_shell -a\n", false, "content_shell_devtools_remote"},
      {kHalvex, "", "", "ignored", "com.pendry.android.apps.halvex.Main", "/data/local/tmp/halvex-command-line",
       "halvex -a\n", true, "halvex_devtools_remote"},
      {"com.halvex.webview", ".Main", "tesk", "tesk_socket", ".Main", "/data/local/tmp/tesk_devtools_remote",
       "tesk -a\n", true, "tesk_socket"},
      {"com.halvex.webview", ".Main", "tesk2", "ignored", ".Main", "/data/local/tmp/webview-command-line",
       "webview -a\n", false, "webview_devtools_remote_77"},
      {"org.plyvane.shell", ".Main", "", "", ".Main", "/data/local/tmp/plyvane-command-line", "plyvane_shell -a\n",
       false, "webview_devtools_remote_77"},
      {"com.example.app", "com.example.app.Start", "", "", "com.example.app.Start", "", "", false,
       "webview_devtools_remote_77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package + " " + c.exec_name);
    // A new server per row, so the requests and packets read below belong to this row alone.
    StartServer();
    // Scripted for the activity that should be started, not the one passed in; for known packages
    // the latter is empty.
    ScriptSetUp(c.package, c.launched);
    ScriptForward("content_shell_devtools_remote");
    ScriptForward("tesk_socket");
    std::unique_ptr<Device> device = MakeDevice();

    int port = 0;
    Status status = device->SetUp(c.package, c.activity, "", c.device_socket, c.exec_name, "-a", false, &port);

    ASSERT_TRUE(status.IsOk()) << status.message();
    std::vector<std::string> sent = Sent();
    EXPECT_EQ(c.sets_debug_app,
              std::find(sent.begin(), sent.end(), "shell:am set-debug-app --persistent " + c.package) != sent.end());
    EXPECT_THAT(sent, Contains("shell:am start -W -n " + c.package + "/" + c.launched + " -d data:,"));
    // Forwarding is the last step of a set-up, so its request ends the list.
    EXPECT_EQ("host-serial:emulator-5554:forward:tcp:0;localabstract:" + c.forwarded_socket, sent.back());
    std::vector<FakeAdbServer::SyncPacket> packets = server_->sync_packets();
    if (c.command_line_file.empty()) {
      // Without a command line file there is no file transfer at all.
      EXPECT_THAT(packets, IsEmpty());
    } else {
      ASSERT_EQ(3u, packets.size());
      EXPECT_EQ(c.command_line_file + ",384", packets[0].payload);
      EXPECT_EQ(c.command_line, packets[1].payload);
    }
  }
}

// Each row breaks one step, or passes arguments that SetUp refuses, and expects kUnknownError with
// a message that names the cause. Rows with an empty `break_step` need no failing reply, because
// the arguments alone are refused. A missing process brings the hint about its name only when none
// was given, as the hint would make no sense for a name the caller chose.
TEST_F(DeviceTest, SetUpFailures) {
  struct Case {
    const char* name;
    std::string package;
    std::string activity;
    std::string process;
    // Runs after the full set-up has been scripted, so it only replaces the replies of the step
    // that should fail.
    std::function<void(FakeAdbServer&)> break_step;
    std::string message;
    std::string details;  // the added details line; empty for none
  } cases[] = {
      {"not installed", "com.example.app", ".Main", "",
       [](FakeAdbServer& s) { s.SetShellOutput(kSerial, "pm path com.example.app", ""); },
       "com.example.app is not installed on device emulator-5554", ""},
      {"activity for a known package", kHalvex, ".Main", "", [](FakeAdbServer&) {},
       "known package com.halvex.beta does not accept activity/process", ""},
      {"process for a known package", kHalvex, "", "p", [](FakeAdbServer&) {},
       "known package com.halvex.beta does not accept activity/process", ""},
      {"no activity for an unknown package", "com.example.app", "", "", [](FakeAdbServer&) {},
       "WebView/Plyvane apps require activity name", ""},
      {"command line not written", kHalvex, "", "",
       [](FakeAdbServer& s) { s.SetSyncDoneReply(FakeAdbServer::FailWithLength("denied")); },
       "Failed to set Velmora's command line file on device emulator-5554\nfrom unknown error: The adb command "
       "failed. Extra response: <FAIL>.",
       ""},
      {"not started", "com.example.app", ".Main", "",
       [](FakeAdbServer& s) { s.SetShellOutput(kSerial, "am start -W -n com.example.app/.Main -d data:,", "Error\n"); },
       "Failed to start com.example.app on device emulator-5554: Error\n", ""},
      {"process not found by package", "com.example.app", ".Main", "",
       [](FakeAdbServer& s) { s.SetShellOutput(kSerial, kPs, ""); },
       "Failed to get PID for the following process: com.example.app",
       "process name must be specified if not equal to package name"},
      {"given process not found", "com.example.app", ".Main", "com.example.app:web",
       [](FakeAdbServer& s) { s.SetShellOutput(kSerial, kPs, ""); },
       "Failed to get PID for the following process: com.example.app:web", ""},
      {"no DevTools socket", "com.example.app", ".Main", "",
       [](FakeAdbServer& s) {
         // Both lookups have to come up empty: a failed WebView search is followed by the Plyvane
         // one, whose message is the one reported.
         s.SetShellOutput(kSerial, kWebViewGrep, "");
         s.SetShellOutput(kSerial, kPlyvaneGrep, "");
       },
       "Failed to get sockets matching: @plyvane_devtools_remote_.*77",
       "make sure the app has its WebView/Plyvane configured for debugging"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartServer();
    // The rows without an activity still need a valid script, so they are given the one that the
    // Halvex package starts.
    ScriptSetUp(c.package, c.activity.empty() ? "com.pendry.android.apps.halvex.Main" : c.activity);
    c.break_step(*server_);
    std::unique_ptr<Device> device = MakeDevice();

    int port = 0;
    Status status = device->SetUp(c.package, c.activity, c.process, "", "", "", false, &port);

    EXPECT_EQ(kUnknownError, status.code());
    EXPECT_THAT(status.message(), HasSubstr(c.message));
    // Details follow the message on a line of their own, indented and in parentheses. Comparing
    // the two conditions also catches details that appear in a row that expects none.
    EXPECT_EQ(!c.details.empty(), status.message().find("\n  (") != std::string::npos) << status.message();
    if (!c.details.empty()) {
      EXPECT_THAT(status.message(), HasSubstr("\n  (" + c.details + ")"));
    }
  }
}

// The WebView search gets a line without a socket name, which must count as not found and lead on
// to the Plyvane search. The name found starts with "@", which is gone from the forward request.
TEST_F(DeviceTest, PlyvaneSocketIsTheSecondChoice) {
  ScriptSetUp("org.plyvane.shell", ".Main");
  server_->SetShellOutput(kSerial, kWebViewGrep, SocketLine("") + "\n");
  server_->SetShellOutput(kSerial, kPlyvaneGrep, SocketLine("@plyvane_devtools_remote_77") + "\n");
  ScriptForward("plyvane_devtools_remote_77");
  std::unique_ptr<Device> device = MakeDevice();
  int port = 0;
  ASSERT_TRUE(device->SetUp("org.plyvane.shell", ".Main", "", "", "", "", false, &port).IsOk());
  EXPECT_EQ("host-serial:emulator-5554:forward:tcp:0;localabstract:plyvane_devtools_remote_77", Sent().back());
}

// With `use_running_app` the package is checked for but not cleared or started. It is never
// recorded as active, so TearDown sends no force-stop and just removes the forwarding.
TEST_F(DeviceTest, RunningAppIsNeitherStartedNorStopped) {
  ScriptSetUp(kHalvex, "com.pendry.android.apps.halvex.Main");
  server_->SetReply("host-serial:emulator-5554:killforward:tcp:40001", {"OKAY0000"});
  std::unique_ptr<Device> device = MakeDevice();
  int port = 0;
  ASSERT_TRUE(device->SetUp(kHalvex, "", "", "", "", "", true, &port).IsOk());
  ASSERT_TRUE(device->TearDown().IsOk());
  EXPECT_THAT(Sent(), ElementsAre("shell:pm path com.halvex.beta", kForwardHalvex,
                                  "host-serial:emulator-5554:killforward:tcp:40001"));
}

// Makes the two steps of TearDown fail one after the other and checks that each is repeated until
// it succeeds, and not after that.
TEST_F(DeviceTest, FailedTearDownStepsAreKeptForALaterTry) {
  ScriptSetUp(kHalvex, "com.pendry.android.apps.halvex.Main");
  server_->SetShellOutput(kSerial, std::string("am force-stop ") + kHalvex, "");
  std::unique_ptr<Device> device = MakeDevice();
  int port = 0;
  ASSERT_TRUE(device->SetUp(kHalvex, "", "", "", "", "", false, &port).IsOk());

  // Replaces the scripted reply with an adb failure: the 0006 is the length of "closed" in
  // hexadecimal digits. TearDown returns here, before it gets to the forwarding.
  server_->SetReply(std::string("shell:am force-stop ") + kHalvex, {"FAIL0006closed"});
  EXPECT_TRUE(device->TearDown().IsError());
  // The app was not stopped, so the device still counts it as launched and refuses a new set-up.
  EXPECT_THAT(device->SetUp(kHalvex, "", "", "", "", "", false, &port).message(),
              HasSubstr("com.halvex.beta was launched and has not been quit"));

  // Stopping works now, but no reply for the removal of the forwarding has been scripted yet, so
  // the second step fails.
  server_->SetShellOutput(kSerial, std::string("am force-stop ") + kHalvex, "");
  EXPECT_TRUE(device->TearDown().IsError());  // the forwarding is not removed yet
  server_->SetReply("host-serial:emulator-5554:killforward:tcp:40001", {"OKAY0000"});
  EXPECT_TRUE(device->TearDown().IsOk());
  std::vector<std::string> sent = Sent();
  // Force-stop is sent by the first two calls, one failing and one succeeding, and skipped by the
  // third. Removing the forwarding is not reached by the first call, fails in the second and
  // succeeds in the third, which also makes two.
  EXPECT_EQ(2, std::count(sent.begin(), sent.end(), std::string("shell:am force-stop ") + kHalvex));
  EXPECT_EQ(2, std::count(sent.begin(), sent.end(), "host-serial:emulator-5554:killforward:tcp:40001"));
  // The first set-up left 40001 in `port`, but the server is scripted for a request with port 0.
  port = 0;
  Status again = device->SetUp(kHalvex, "", "", "", "", "", false, &port);
  // With both records cleared the same device can be set up again.
  EXPECT_TRUE(again.IsOk()) << again.message();
}

}  // namespace
