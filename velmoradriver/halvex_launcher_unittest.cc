/*
 * Launches browsers through LaunchBrowser and checks the returned status, the Browser handed over
 * and what is left behind. Desktop tests run a StandInBrowser, a short shell script in place of
 * the binary. Where the launch must get past the start, a FakeDevToolsBrowser answers the DevTools
 * requests, reached through the port file the script writes, a fixed port switch or a debugger
 * address. Android tests swap the device for FakeAdb, which forwards to such a fake and records
 * what it was asked. Two plain table tests at the top cover the exit phrases and the parsing of
 * the port file.
 */
#include "velmoradriver/halvex_launcher.h"

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_util.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/browser_leftovers.h"
#include "tests/support/scoped_driver_option.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/test_zip_archive.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/halvex/adb.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/device_manager.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Upper bound on the wait for a browser that stays alive but never gives a usable port. The table
// cases ending in `sleep 600` last about this long, so a larger value slows the whole suite.
constexpr ostrel::TimeDelta kShortStartWait = ostrel::TimeDelta::FromMilliseconds(1500);

// Statuses 2 and 6 share one phrase. 8 and -1 lie outside the named values and must still give a
// phrase, "unknown".
TEST(DescribeBrowserExitTest, PhraseOfEachTerminationStatus) {
  const struct {
    int status;
    const char* phrase;
  } cases[] = {{0, "exited normally"}, {1, "exited abnormally"}, {2, "was killed"}, {3, "crashed"},
               {4, "still running"},   {5, "failed to launch"},  {6, "was killed"}, {7, "max enum"},
               {8, "unknown"},         {-1, "unknown"}};
  for (const auto& c : cases) EXPECT_EQ(DescribeBrowserExit(c.status), c.phrase) << c.status;
}

// A port counts only when a second non-blank line follows it: "9222\n" is refused although the
// number is readable, and so is " \n\n9222\n  \n", whose other lines are blank. Blanks around the
// number are dropped, so "\n 9223 \r\n/devtools/browser/x" gives 9223, but a blank inside it, as
// in "92 22", makes the conversion fail.
TEST(ParseDevToolsActivePortFileTest, PortFromTheFirstOfTwoLines) {
  const struct {
    const char* contents;  // null: no file
    int port;              // 0: refused
    const char* message;
  } cases[] = {
      {nullptr, 0, "DevToolsActivePort file doesn't exist"},
      {"9222\n", 0, "Devtools port number file contents <9222\n> were in an unexpected format"},
      {" \n\n9222\n  \n", 0, "unexpected format"},
      {"abc\n/devtools/browser/x\n", 0, "Could not convert devtools port number to int"},
      {"92 22\n/devtools/browser/x\n", 0, "Could not convert devtools port number to int"},
      {"9222\n/devtools/browser/x\n", 9222, nullptr},
      {"\n 9223 \r\n/devtools/browser/x", 9223, nullptr},
  };
  for (const auto& c : cases) {
    ostrel::OwnedTempDir profile;
    ASSERT_TRUE(profile.CreateUnique());
    if (c.contents) {
      ASSERT_TRUE(ostrel::WriteFile(profile.GetPath().Append("DevToolsActivePort"), c.contents));
    }
    // A value no case expects as a port, so the checks below can tell an output left alone on
    // failure from one that was written.
    int port = -1;
    Status status = ParseDevToolsActivePortFile(profile.GetPath(), &port);
    if (c.port) {
      EXPECT_TRUE(status.IsOk()) << status.message();
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_EQ(status.code(), kUnknownError) << c.message;
      EXPECT_THAT(status.message(), HasSubstr(c.message));
      EXPECT_EQ(port, -1) << c.message;
    }
  }
}

// A launch with stand-in browsers: TMPDIR is a directory of the test's, so
// that every temporary directory the launch makes shows.
class DesktopLaunchTest : public testing::Test {
 protected:
  // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and so can't
  // be used in a constructor.
  DesktopLaunchTest() {
    EXPECT_TRUE(launch_temp_dir_.CreateUnique());
    launch_options_.start_wait = kShortStartWait;
  }

  // The temp_dir object lives until LaunchBrowser has returned, so the directory is in force for
  // the whole launch and no longer. The null argument is the device manager, which the desktop and
  // remote launches here go without.
  Status Launch(const Capabilities& capabilities, std::unique_ptr<Browser>* browser) {
    ScopedTempDirVariable temp_dir(launch_temp_dir_.GetPath());
    return LaunchBrowser(network_.url_loader_factory(), network_.socket_factory(), nullptr, capabilities, {}, browser,
                         /*w3c=*/true, launch_options_);
  }

  // Nothing of a failed start is left: no process, no directory.
  void ExpectNothingLeft(const StandInBrowser& binary) {
    // The pid and the profile path are checked first for being set. With a pid of 0 or an empty
    // path the checks for a gone process and a gone profile would say nothing about the clean-up.
    EXPECT_NE(binary.pid(), 0) << "the stand-in never ran";
    EXPECT_FALSE(ProcessIsRunning(binary.pid()));
    EXPECT_FALSE(binary.profile().empty());
    EXPECT_TRUE(BrowserAndProfileAreGone(binary.profile()));
    EXPECT_THAT(DirectoryEntries(launch_temp_dir_.GetPath()), IsEmpty());
  }

  // TMPDIR of the launches.
  ostrel::OwnedTempDir launch_temp_dir_;
  // Read at the time of Launch, so a test that needs another wait changes start_wait before it
  // calls Launch.
  BrowserLaunchOptions launch_options_;
  TestDriverNetwork network_;
};

// Exit code 24 has a message and a status code of its own, kInvalidArgument. The other endings are
// reported as kUnknownError with the phrase from DescribeBrowserExit, and a script that stays
// alive is reported with the last port file error.
TEST_F(DesktopLaunchTest, BrowsersThatFailToStart) {
  const struct {
    const char* body;
    StatusCode code;
    const char* message;
  } cases[] = {
      {"exit 24", kInvalidArgument,
       "user data directory is already in use, please specify a unique value for --user-data-dir argument, or don't "
       "use --user-data-dir"},
      {"exit 21", kUnknownError, "Velmora failed to start: exited abnormally."},
      {"exit 0", kUnknownError, "Velmora failed to start: exited normally."},
      {"ulimit -c 0; kill -SEGV $$", kUnknownError, "Velmora failed to start: crashed."},
      {"kill -TERM $$", kUnknownError, "Velmora failed to start: was killed."},
      {"exec sleep 600", kUnknownError, "DevToolsActivePort file doesn't exist"},
      {"echo 1234 > \"$profile/DevToolsActivePort\"; exec sleep 600", kUnknownError,
       "Devtools port number file contents <1234\n> were in an unexpected format"},
      {"printf 'x\\n/devtools/browser/b\\n' > \"$profile/DevToolsActivePort\"; exec sleep 600", kUnknownError,
       "Could not convert devtools port number to int"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Made anew for each case, so the pid and profile looked at in ExpectNothingLeft belong to
    // this case.
    StandInBrowser binary(c.body);
    Capabilities capabilities;
    capabilities.binary = binary.path();
    std::unique_ptr<Browser> browser;
    Status status = Launch(capabilities, &browser);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_THAT(status.message(), HasSubstr(c.message));
    EXPECT_FALSE(browser);
    ExpectNothingLeft(binary);
  }
}

// Three parts are expected in this order: how the process ended, the last failure met while
// waiting for DevTools in parentheses, and the path of the binary. The script writes no port file
// before `exit 1`, hence the inner message.
TEST_F(DesktopLaunchTest, AnEndedBrowserNamesItsLastFailureAndItsLocation) {
  StandInBrowser binary("exit 1");
  Capabilities capabilities;
  capabilities.binary = binary.path();
  std::unique_ptr<Browser> browser;
  Status status = Launch(capabilities, &browser);
  EXPECT_THAT(status.message(),
              StartsWith("unknown error: Velmora failed to start: exited abnormally.\n"
                         "  (unknown error: DevToolsActivePort file doesn't exist)\n"
                         "  (The process started from velmora location " +
                         binary.path().value() +
                         " is no longer running, so VelmoraDriver is assuming that Velmora has crashed.)"));
}

// A scripted browser of the supported version, showing one page, or of
// `version` when given.
std::unique_ptr<FakeDevToolsBrowser> FakeBrowserWithAPage(const std::string& version = "94.0.4606.0") {
  auto fake = std::make_unique<FakeDevToolsBrowser>();
  // The fake must exist before this body is built, because the WebSocket URL carries its port.
  // That way a driver following the URL comes back to the same fake.
  fake->SetVersionBody("{\"Browser\": \"Halvex/" + version + "\", \"Protocol-Version\": \"1.3\", " +
                       "\"User-Agent\": \"Mozilla/5.0 Halvex/" + version + "\", " +
                       "\"WebKit-Version\": \"537.36 (@0123456789abcdef0123456789abcdef01234567)\", " +
                       "\"webSocketDebuggerUrl\": \"ws://127.0.0.1:" + std::to_string(fake->port()) +
                       "/devtools/browser/fake\"}");
  fake->AddTarget({"page-1", "page", "data:,"});
  return fake;
}

// A stand-in that points the driver at `fake`'s DevTools and then runs until
// it is ended.
std::string ServeDevToolsOf(const FakeDevToolsBrowser& fake) {
  // The shell's printf takes the port as its argument: for port 9333 the file holds
  // "9333\n/devtools/browser/fake\n", the two-line form ParseDevToolsActivePortFile accepts. The
  // doubled backslashes leave `\n` for printf to expand.
  return "printf '%s\\n/devtools/browser/fake\\n' " + std::to_string(fake.port()) +
         " > \"$profile/DevToolsActivePort\"; exec sleep 600";
}

TEST_F(DesktopLaunchTest, BrowserThatAnswersIsHandedOverAndQuitLeavesNothing) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage();
  StandInBrowser binary(ServeDevToolsOf(*fake));
  Capabilities capabilities;
  capabilities.binary = binary.path();
  capabilities.network_connection_enabled = true;
  std::unique_ptr<Browser> browser;
  Status status = Launch(capabilities, &browser);
  ASSERT_TRUE(status.IsOk()) << status.message();
  DesktopBrowser* desktop = nullptr;
  ASSERT_TRUE(browser->GetAsDesktop(&desktop).IsOk());
  EXPECT_TRUE(desktop->IsNetworkConnectionEnabled());
  EXPECT_EQ(desktop->GetCommandLine().GetProgram(), binary.path());
  // Process and profile must be there before Quit. Otherwise finding them gone afterwards would
  // not show that the shutdown removed them.
  EXPECT_TRUE(ProcessIsRunning(binary.pid()));
  EXPECT_TRUE(ostrel::PathExists(binary.profile()));

  EXPECT_TRUE(browser->Quit().IsOk());
  // The leftovers are checked after both Quit and the destructor, so the test holds for the two
  // together and does not tell which of them removed what.
  browser.reset();
  ExpectNothingLeft(binary);
}

// The script never writes DevToolsActivePort, so the launch can succeed only by taking the port
// from the switch. Waiting for the file would end in the "file doesn't exist" error.
TEST_F(DesktopLaunchTest, FixedDevToolsPortIsUsedWithoutThePortFile) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage();
  StandInBrowser binary("exec sleep 600");
  Capabilities capabilities;
  capabilities.binary = binary.path();
  capabilities.switches.SetSwitch("remote-debugging-port", std::to_string(fake->port()));
  std::unique_ptr<Browser> browser;
  Status status = Launch(capabilities, &browser);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_TRUE(browser->Quit().IsOk());
  browser.reset();
  ExpectNothingLeft(binary);
}

// The fake reports version 96 where 94 is supported. The process is healthy and would sleep on for
// 600 seconds, so it is the launch that has to end it.
TEST_F(DesktopLaunchTest, RefusedVersionEndsTheBrowserAtOnce) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage("96.0.4664.45");
  StandInBrowser binary(ServeDevToolsOf(*fake));
  Capabilities capabilities;
  capabilities.binary = binary.path();
  // Longer than the test may take: the refusal must not wait for it.
  launch_options_.start_wait = ostrel::TimeDelta::FromSeconds(60);
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  std::unique_ptr<Browser> browser;
  Status status = Launch(capabilities, &browser);
  // 30 seconds is half of start_wait, so passing shows that the refusal itself ended the launch,
  // with room left for a slow machine.
  EXPECT_LT(ostrel::TimeTicks::Now() - start, ostrel::TimeDelta::FromSeconds(30));
  EXPECT_EQ(status.code(), kSessionNotCreated);
  EXPECT_THAT(status.message(), HasSubstr("only supports Velmora version 94\nCurrent browser version is 96.0.4664.45 "
                                          "with binary path " +
                                          binary.path().value()));
  ExpectNothingLeft(binary);
}

// With 300 ms the launch waits, gives up and fails. With 0 the same missing page is no error and
// the browser is handed over.
TEST_F(DesktopLaunchTest, ExtensionBackgroundPageWait) {
  // The scripted browser never shows the extension's background page.
  for (int timeout_ms : {300, 0}) {
    SCOPED_TRACE(timeout_ms);
    std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage();
    StandInBrowser binary(ServeDevToolsOf(*fake));
    Capabilities capabilities;
    capabilities.binary = binary.path();
    // An extension is passed as the Base64 text of a zip archive. The `background` entry in its
    // manifest is what gives the launch a background page to wait for.
    capabilities.extensions = {ostrel::Base64Encode(
        MakeZipArchive({{"manifest.json", R"({"name":"x","background":{"scripts":["b.js"]}})"}, {"b.js", ""}}))};
    capabilities.extension_load_timeout = ostrel::TimeDelta::FromMilliseconds(timeout_ms);
    std::unique_ptr<Browser> browser;
    Status status = Launch(capabilities, &browser);
    if (timeout_ms) {
      EXPECT_EQ(status.code(), kUnknownError);
      // The match stops after the scheme, so the test does not depend on the extension's id.
      EXPECT_THAT(status.message(),
                  HasSubstr("failed to wait for extension background page to load: halvex-extension://"));
      EXPECT_FALSE(browser);
    } else {
      // No wait at all.
      ASSERT_TRUE(status.IsOk()) << status.message();
      EXPECT_TRUE(browser->Quit().IsOk());
      browser.reset();
    }
    // Both outcomes end here: after the failure the launch has cleaned up by itself, after the
    // success Quit and the reset have.
    ExpectNothingLeft(binary);
  }
}

TEST_F(DesktopLaunchTest, BrowserEnvironmentHasTheAdditionsAndTheDriversDoesNot) {
  // Kept apart from launch_temp_dir_, because the files written here would otherwise count as
  // leftovers in ExpectNothingLeft.
  ostrel::OwnedTempDir out;
  ASSERT_TRUE(out.CreateUnique());
  const ostrel::FilePath environment_file = out.GetPath().Append("environment");
  // The environment is written out before the script exits, so the file is complete although the
  // launch fails. The single quotes keep a path with blanks in one piece.
  StandInBrowser binary("env > '" + environment_file.value() + "'; exit 1");
  Capabilities capabilities;
  capabilities.binary = binary.path();
  capabilities.minidump_path = out.GetPath().Append("dumps").value();
  capabilities.log_path = out.GetPath().Append("browser.log").value();
  std::unique_ptr<Browser> browser;
  // The status is dropped on purpose: `exit 1` makes this launch fail, and only what the process
  // was given matters.
  Launch(capabilities, &browser);

  std::string environment;
  ASSERT_TRUE(ostrel::ReadFileToString(environment_file, &environment));
  // The newlines on both sides pin the match to a whole line, so a longer variable name ending in
  // the same text does not pass.
  EXPECT_THAT(environment, HasSubstr("\nHALVEX_HEADLESS=1\n"));
  EXPECT_THAT(environment, HasSubstr("\nBREAKPAD_DUMP_LOCATION=" + capabilities.minidump_path + "\n"));
  EXPECT_THAT(environment, HasSubstr("\nHALVEX_LOG_FILE=" + capabilities.log_path + "\n"));
  // The additions join the inherited environment and do not replace it.
  EXPECT_THAT(environment, HasSubstr("\nPATH=" + std::string(getenv("PATH")) + "\n"));
  EXPECT_THAT(binary.arguments(), testing::Contains("--enable-crash-reporter-for-testing"));
  // getenv here reads the environment of the process that did the launch. The check needs these
  // names to be unset when the test program starts.
  for (const char* name : {"HALVEX_HEADLESS", "BREAKPAD_DUMP_LOCATION", "HALVEX_LOG_FILE"})
    EXPECT_EQ(getenv(name), nullptr) << name;
  ExpectNothingLeft(binary);
}

// No binary is set, so the launch connects to the given address. GetAsDesktop must fail for such a
// browser, which is how callers tell it from one the driver started itself.
TEST_F(DesktopLaunchTest, DebuggerAddressAttachesToTheRunningBrowser) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage();
  Capabilities capabilities;
  capabilities.debugger_address = NetAddress("127.0.0.1", fake->port());
  std::unique_ptr<Browser> browser;
  Status status = Launch(capabilities, &browser);
  ASSERT_TRUE(status.IsOk()) << status.message();
  DesktopBrowser* desktop = nullptr;
  EXPECT_TRUE(browser->GetAsDesktop(&desktop).IsError()) << "not a remote browser";
  EXPECT_TRUE(browser->Quit().IsOk());
  EXPECT_THAT(DirectoryEntries(launch_temp_dir_.GetPath()), IsEmpty());
}

// The refusal is wrapped here: the outer status is kUnknownError with the address, and the
// "session not created" text follows after "from". A refused desktop browser reports
// kSessionNotCreated directly.
TEST_F(DesktopLaunchTest, RemoteBrowserOfARefusedVersionIsNotAttached) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage("93.0.4577.0");
  Capabilities capabilities;
  capabilities.debugger_address = NetAddress("127.0.0.1", fake->port());
  std::unique_ptr<Browser> browser;
  Status status = Launch(capabilities, &browser);
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_THAT(status.message(),
              StartsWith("unknown error: cannot connect to velmora at 127.0.0.1:" + std::to_string(fake->port()) +
                         "\nfrom session not created: This version of VelmoraDriver only supports Velmora version 94"));
  EXPECT_FALSE(browser);
}

// One Android device whose browser package's DevTools socket forwards to
// `devtools_port`; records what the launch asks of it.
class FakeAdb : public Adb {
 public:
  // The port is that of a FakeDevToolsBrowser, or 0 where the launch is expected to end before a
  // port is forwarded.
  explicit FakeAdb(int devtools_port) : devtools_port_(devtools_port) {}

  Status GetDevices(std::vector<std::string>* devices) override {
    devices->push_back("emulator-5554");
    return Status(kOk);
  }
  Status ForwardPort(const std::string&, const std::string& socket_name, int* local_port) override {
    // Kept for the test to compare. The local port given back is the fake's own, so connecting to
    // the "device" reaches the FakeDevToolsBrowser with no real forwarding. The call is not added
    // to `calls`.
    forwarded_socket = socket_name;
    *local_port = devtools_port_;
    return Status(kOk);
  }
  Status KillForwardPort(const std::string&, int port) override {
    // The port is part of the entry, so a test can see that the very port that was handed out is
    // released.
    calls.push_back("unforward " + std::to_string(port));
    return Status(kOk);
  }
  Status SetCommandLineFile(const std::string&, const std::string&, const std::string&,
                            const std::string& args) override {
    command_line = args;
    return Status(kOk);
  }
  // These three succeed without a trace in `calls`, so the exact lists in the tests leave them
  // out.
  Status CheckAppInstalled(const std::string&, const std::string&) override { return Status(kOk); }
  Status ClearAppData(const std::string&, const std::string&) override { return Status(kOk); }
  Status SetDebugApp(const std::string&, const std::string&) override { return Status(kOk); }
  Status Launch(const std::string&, const std::string& package, const std::string&) override {
    calls.push_back("launch " + package);
    return Status(kOk);
  }
  Status ForceStop(const std::string&, const std::string& package) override {
    calls.push_back("stop " + package);
    return Status(kOk);
  }
  // Reports an error and leaves the pid output untouched.
  Status GetPidByName(const std::string&, const std::string&, int*) override { return Status(kUnknownError, "no pid"); }
  Status GetSocketByPattern(const std::string&, const std::string&, std::string*) override {
    return Status(kUnknownError, "no socket");
  }

  std::string command_line;
  std::string forwarded_socket;
  // Launch, stop and unforward requests in the order they arrive. The tests compare the whole
  // list, so recording another kind of call here means changing their expectations.
  std::vector<std::string> calls;

 private:
  const int devtools_port_;
};

class AndroidLaunchTest : public testing::Test {
 protected:
  // No launch options are passed, so kShortStartWait does not apply to these launches.
  Status Launch(FakeAdb* adb, const Capabilities& capabilities, std::unique_ptr<Browser>* browser) {
    return LaunchBrowser(network_.url_loader_factory(), network_.socket_factory(), &GetDeviceManager(adb), capabilities,
                         {}, browser, /*w3c=*/true);
  }

  // Built on the first call and then kept: a later call with another FakeAdb still returns the
  // manager made with the first one, so a test should use a single FakeAdb.
  DeviceManager& GetDeviceManager(FakeAdb* adb) {
    if (!device_manager_) device_manager_ = std::make_unique<DeviceManager>(adb);
    return *device_manager_;
  }

  TestDriverNetwork network_;
  // Outlives the Launch call, so a test can ask it afterwards whether the device was given back.
  std::unique_ptr<DeviceManager> device_manager_;
};

TEST_F(AndroidLaunchTest, StartsThePackageWithItsSwitchesAndQuitTearsTheDeviceDown) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage();
  FakeAdb adb(fake->port());
  Capabilities capabilities;
  capabilities.android_package = "com.halvex.beta";
  capabilities.accept_insecure_certs = true;
  capabilities.switches.SetSwitch("user-switch", "1");
  // The value is there to be lost: the expected command line has a bare --enable-automation, while
  // --user-switch=1, which clashes with no default, keeps its value.
  capabilities.switches.SetSwitch("enable-automation", "from-user");
  capabilities.exclude_switches = {"disable-popup-blocking"};
  std::unique_ptr<Browser> browser;
  Status status = Launch(&adb, capabilities, &browser);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_EQ(browser->GetOperatingSystemName(), "ANDROID");
  // The defaults replace the user's switch of the same name.
  EXPECT_EQ(adb.command_line,
            "--allow-pre-commit-input --disable-fre --enable-automation --enable-remote-debugging "
            "--ignore-certificate-errors --user-switch=1");
  EXPECT_EQ(adb.forwarded_socket, "halvex_devtools_remote");

  EXPECT_TRUE(browser->Quit().IsOk());
  // ElementsAre is exact in order and number: the package is stopped before its port forward is
  // removed, and neither happens twice.
  EXPECT_THAT(adb.calls, testing::ElementsAre("launch com.halvex.beta", "stop com.halvex.beta",
                                              "unforward " + std::to_string(fake->port())));
}

// The test never calls Quit, so the stop and unforward entries come from the failed launch itself.
TEST_F(AndroidLaunchTest, RefusedBrowserTearsTheDeviceDownAndFreesIt) {
  std::unique_ptr<FakeDevToolsBrowser> fake = FakeBrowserWithAPage("96.0.4664.45");
  FakeAdb adb(fake->port());
  Capabilities capabilities;
  capabilities.android_package = "com.halvex.beta";
  std::unique_ptr<Browser> browser;
  Status status = Launch(&adb, capabilities, &browser);
  EXPECT_EQ(status.code(), kSessionNotCreated);
  EXPECT_THAT(status.message(), HasSubstr("with package name com.halvex.beta"));
  EXPECT_FALSE(browser);
  EXPECT_THAT(adb.calls, testing::ElementsAre("launch com.halvex.beta", "stop com.halvex.beta",
                                              "unforward " + std::to_string(fake->port())));
  // FakeAdb lists a single device, so acquiring one succeeds only if the failed launch released
  // it.
  std::unique_ptr<Device> device;
  EXPECT_TRUE(device_manager_->AcquireDevice(&device).IsOk()) << "the device is free again";
}

// FakeAdb knows only "emulator-5554". The empty list shows that the package was neither launched
// nor stopped for the unknown serial.
TEST_F(AndroidLaunchTest, UnknownDeviceIsRefusedBeforeAnythingStarts) {
  FakeAdb adb(0);
  Capabilities capabilities;
  capabilities.android_package = "com.halvex.beta";
  capabilities.android_device_serial = "no-such-device";
  std::unique_ptr<Browser> browser;
  Status status = Launch(&adb, capabilities, &browser);
  EXPECT_TRUE(status.IsError());
  EXPECT_THAT(adb.calls, IsEmpty());
}

}  // namespace
