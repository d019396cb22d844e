#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/files/scoped_fd.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/browser_leftovers.h"
#include "tests/support/headless_browser.h"
#include "tests/support/real_adb_server.h"
#include "tests/support/scoped_driver_option.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/test_page_server.h"
#include "tests/support/velmora_launcher.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/halvex/adb_impl.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/device_manager.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/halvex_launcher.h"
#include "velmoradriver/net/timeout.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr ostrel::TimeDelta kPageWait = ostrel::TimeDelta::FromSeconds(30);

// The switches of a test session's browser.
void SetHeadless(Capabilities* capabilities) {
  capabilities->switches.SetSwitch("headless");
  // The browser's sandbox refuses to run as root.
  if (geteuid() == 0) capabilities->switches.SetSwitch("no-sandbox");
}

// What each descriptor of process `pid` is: "pipe:[...]", "socket:[...]", a
// path, ...
std::map<int, std::string> DescriptorsOf(const std::string& pid) {
  std::map<int, std::string> descriptors;
  const ostrel::FilePath dir("/proc/" + pid + "/fd");
  // Both kinds are asked for, since a descriptor can be open on a directory as well as on a file.
  ostrel::FileEnumerator entries(dir, false, ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
  for (ostrel::FilePath entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
    char target[4096];
    // readlink adds no terminating null, so the string is built from the returned size. A
    // descriptor closed after it was listed gives -1 and is left out.
    const ssize_t size = readlink(entry.value().c_str(), target, sizeof(target));
    if (size > 0) descriptors[std::stoi(entry.BaseName().value())] = std::string(target, static_cast<size_t>(size));
  }
  return descriptors;
}

// Launches through the "velmora" launcher on PATH, behind a stand-in that
// records the browser's process id and profile (it execs, so the browser
// keeps that id).
class LauncherBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(launcher_.Install());
    ASSERT_TRUE(launch_temp_dir_.CreateUnique());
  }

  // Returns the status instead of asserting on it, because one test expects a refusal. The
  // temporary directory variable stays set until the return, so it covers the whole launch, and a
  // profile made there is found by ExpectNothingLeft.
  Status Launch(Capabilities* capabilities, std::unique_ptr<Browser>* browser) {
    capabilities->binary = recorder_.path();
    SetHeadless(capabilities);
    ScopedTempDirVariable temp_dir(launch_temp_dir_.GetPath());
    return LaunchBrowser(network_.url_loader_factory(), network_.socket_factory(), nullptr, *capabilities, {}, browser,
                         /*w3c=*/true);
  }

  void ExpectNothingLeft() {
    EXPECT_FALSE(ProcessIsRunning(recorder_.pid()));
    EXPECT_TRUE(BrowserAndProfileAreGone(recorder_.profile()));
    EXPECT_TRUE(NoProfileOrSingletonDirectoryIn(launch_temp_dir_.GetPath()));
  }

  VelmoraLauncher launcher_;
  // The quoted "$@" passes each switch on as one argument, even if its value contains spaces.
  StandInBrowser recorder_{"exec velmora \"$@\""};
  ostrel::OwnedTempDir launch_temp_dir_;
  TestDriverNetwork network_;
};

TEST_F(LauncherBrowserTest, LaunchReachesAPageAndQuitLeavesNothing) {
  ScopedDriverOption build_check("disable-build-check");
  Capabilities capabilities;
  std::unique_ptr<Browser> browser;
  Status status = Launch(&capabilities, &browser);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_EQ(browser->GetBrowserInfo().browser_version, launcher_.version());
  // Shows that the recorded path is a real profile; otherwise the final check that it is gone
  // could pass on a path that never existed.
  EXPECT_TRUE(ostrel::PathExists(recorder_.profile()));

  std::vector<std::string> ids;
  ASSERT_TRUE(browser->GetWebViewIds(&ids, true).IsOk());
  ASSERT_FALSE(ids.empty());
  WebView* web_view = nullptr;
  ASSERT_TRUE(browser->GetWebViewById(ids.front(), &web_view).IsOk());
  ASSERT_TRUE(web_view->ConnectIfNecessary().IsOk());
  TestPageServer server{{{"/", "<p>launched</p>"}}};
  const std::string page = server.Url("/");
  // Load and the wait for navigations take the same timeout, so they share one 30-second
  // allowance. GetUrl follows the wait so that it reads the address after the navigation has
  // ended.
  const Timeout timeout(kPageWait);
  ASSERT_TRUE(web_view->Load(page, &timeout).IsOk());
  ASSERT_TRUE(web_view->WaitForPendingNavigations(std::string(), timeout, false).IsOk());
  std::string url;
  status = web_view->GetUrl(&url);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_EQ(url, page);

  EXPECT_TRUE(browser->Quit().IsOk());
  // The object is destroyed before the check, so anything its destructor releases is already gone.
  // web_view must not be used from here on.
  browser.reset();
  ExpectNothingLeft();
}

// Without "disable-build-check" the started browser is refused for its version. No Browser is
// handed back, so nobody could call Quit: the failing launch itself has to end the process and
// remove the profile.
TEST_F(LauncherBrowserTest, RefusedVersionEndsTheBrowser) {
  Capabilities capabilities;
  std::unique_ptr<Browser> browser;
  Status status = Launch(&capabilities, &browser);
  EXPECT_EQ(status.code(), kSessionNotCreated);
  EXPECT_THAT(status.message(), HasSubstr("Current browser version is " + launcher_.version() + " with binary path " +
                                          recorder_.path().value()));
  EXPECT_FALSE(browser);
  ExpectNothingLeft();
}

// Descriptors the driver holds open without close-on-exec, as a careless
// library might, beside its own (log files, sockets, pipes).
class DriverDescriptors {
 public:
  DriverDescriptors() {
    EXPECT_TRUE(dir_.CreateUnique());
    // Neither this call nor the next passes O_CLOEXEC or SOCK_CLOEXEC, so both descriptors survive
    // an exec unless the launch closes them in the child. With those flags the test would pass
    // without proving anything.
    file_.reset(open(dir_.GetPath().Append("driver.log").value().c_str(), O_WRONLY | O_CREAT, 0600));
    socket_.reset(socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_TRUE(file_.is_valid() && socket_.is_valid());
  }

  // What the driver's descriptors above 2 are, but for devices and kernel
  // objects that any process may open for itself.
  std::set<std::string> Targets() const {
    std::set<std::string> targets;
    for (const auto& [fd, target] : DescriptorsOf("self")) {
      // rfind(prefix, 0) tests for a prefix. A text such as "anon_inode:[eventpoll]" reads the
      // same in unrelated processes, so a match would prove nothing, whereas "socket:[123]"
      // carries an inode number that identifies one socket.
      if (fd > 2 && target.rfind("/dev/", 0) != 0 && target.rfind("anon_inode:", 0) != 0 &&
          target.rfind("/proc/", 0) != 0)
        targets.insert(target);
    }
    return targets;
  }

 private:
  ostrel::OwnedTempDir dir_;
  ostrel::ScopedFd file_;
  ostrel::ScopedFd socket_;
};

TEST_F(LauncherBrowserTest, BrowserGetsNoDescriptorOfTheDriver) {
  ScopedDriverOption build_check("disable-build-check");
  DriverDescriptors driver;
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "port");
    Capabilities capabilities;
    if (pipe) capabilities.switches.SetSwitch("remote-debugging-pipe");
    // The DevTools port is still read from the profile.
    if (pipe) capabilities.switches.SetSwitch("remote-debugging-port", "0");
    std::unique_ptr<Browser> browser;
    Status status = Launch(&capabilities, &browser);
    ASSERT_TRUE(status.IsOk()) << status.message();

    // Read after the launch and while the browser runs, so pipes and sockets that the launch
    // itself opened in the driver are included.
    const std::set<std::string> driver_targets = driver.Targets();
    // Guards against an empty or broken listing, with which the comparisons below would all pass.
    ASSERT_THAT(driver_targets, Contains(HasSubstr("driver.log")));
    const std::map<int, std::string> browser_fds = DescriptorsOf(std::to_string(recorder_.pid()));
    // If one of these were closed, the next file the browser opened would take its number, and
    // standard output or error could end up in that file.
    for (int fd : {0, 1, 2}) EXPECT_TRUE(browser_fds.contains(fd)) << fd;
    for (const auto& [fd, target] : browser_fds) {
      // With the pipe switch the browser talks DevTools over descriptors 3 and 4. The driver holds
      // the other ends, and both ends of a pipe show the same "pipe:[...]" text, so the comparison
      // below would wrongly report them. In the port run 3 and 4 get no such exemption.
      if (pipe && (fd == 3 || fd == 4)) {
        EXPECT_THAT(target, StartsWith("pipe:")) << fd;
        continue;
      }
      EXPECT_FALSE(driver_targets.contains(target))
          << "descriptor " << fd << " of the driver reached the browser: " << target;
    }
    EXPECT_TRUE(browser->Quit().IsOk());
    browser.reset();
    ExpectNothingLeft();
  }
}

TEST(LauncherAttachBrowserTest, AttachesAtTheDebuggerAddressAndQuitLeavesTheBrowserRunning) {
  HeadlessBrowser running;
  ASSERT_TRUE(running.Start());
  ScopedDriverOption build_check("disable-build-check");
  TestDriverNetwork network;
  Capabilities capabilities;
  // The debugger address is looked at before the other ways to launch, so no binary or switches
  // are needed here.
  capabilities.debugger_address = NetAddress("127.0.0.1", running.port());
  for (int attach = 0; attach < 2; ++attach) {
    SCOPED_TRACE(attach);
    std::unique_ptr<Browser> browser;
    Status status = LaunchBrowser(network.url_loader_factory(), network.socket_factory(), nullptr, capabilities, {},
                                  &browser, /*w3c=*/true);
    ASSERT_TRUE(status.IsOk()) << status.message();
    EXPECT_EQ(browser->GetBrowserInfo().browser_version, running.version());
    std::vector<std::string> ids;
    EXPECT_TRUE(browser->GetWebViewIds(&ids, true).IsOk());
    EXPECT_FALSE(ids.empty());
    // The second attach finds the browser still there.
    EXPECT_TRUE(browser->Quit().IsOk());
  }
}

TEST(LauncherAndroidBrowserTest, WithoutADeviceTheAdbServersRefusalIsReturned) {
  // The declaration order matters: destruction runs backwards, so the device manager goes before
  // the adb client it points to, and that client before the server and the thread it uses.
  ostrel::net::TestIOThread io_thread;
  RealAdbServer server;
  ASSERT_TRUE(server.Start());
  AdbImpl adb(io_thread.task_runner(), server.port());
  DeviceManager device_manager(&adb);
  TestDriverNetwork network;
  Capabilities capabilities;
  // The package name selects the Android launch. The expected message holds only while the server
  // sees no device or emulator.
  capabilities.android_package = "com.halvex.beta";
  std::unique_ptr<Browser> browser;
  Status status = LaunchBrowser(network.url_loader_factory(), network.socket_factory(), &device_manager, capabilities,
                                {}, &browser, /*w3c=*/true);
  EXPECT_EQ(status.message(), "unknown error: There are no devices online");
  EXPECT_FALSE(browser);
}

}  // namespace
