/*
 * Runs the desktop, remote and replay browsers against a scripted DevTools endpoint on the
 * loopback address, with a real sleep or shell child in place of the browser's process. Most tests
 * build a browser through the fixture's MakeDesktop, which hands over the process handle and the
 * directory holders, and then quit or destroy it. The results are checked from outside the object:
 * whether the process id still exists, which directories remain on disk and which commands the
 * fake logged. The children are real, so a test whose browser leaves one running has to end it
 * itself.
 */
#include "velmoradriver/halvex/halvex_desktop_impl.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/temporary_files.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/process/processes_with_argument.h"
#include "ostrel/base/process/test_pipe.h"
#include "ostrel/base/threading/platform_thread.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/scoped_log_capture.h"
#include "velmoradriver/halvex/browser_singleton_directory.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/halvex_remote_impl.h"
#include "velmoradriver/halvex/halvex_replay_impl.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/net_util.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands in for the browser's process: it runs until it is signalled.
ostrel::Process StartSleeper() {
  // Thirty seconds bounds the child's life should a failed assertion stop a test before the child
  // is ended.
  ostrel::Process process = ostrel::LaunchProcess({"/bin/sleep", "30"}, ostrel::LaunchOptions());
  // An ASSERT_ macro returns void, so a helper that returns a value has to use EXPECT_.
  EXPECT_TRUE(process.IsValid());
  return process;
}

// For a sleeper whose handle the browser dropped without ending it.
void EndSleeper(ostrel::ProcessId pid) {
  kill(pid, SIGKILL);
  // Until it is reaped, a killed child stays a zombie whose id kill(pid, 0) still finds.
  waitpid(pid, nullptr, 0);
}

// Signal 0 delivers nothing and only checks the id. A zombie passes that check, so true means that
// the child has ended and has also been reaped.
bool IsGone(ostrel::ProcessId pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Nothing is launched from this command line: the tests pass it beside a process they started
// themselves, and vary only its switches.
ostrel::CommandLine BrowserCommandLine(const std::vector<std::string>& switches) {
  ostrel::CommandLine command_line(ostrel::FilePath("velmora"));
  for (const std::string& name : switches) command_line.AppendSwitch(name);
  return command_line;
}

// Owns the network, the scripted endpoint and the directory holders that the tests' browsers are
// built from. A browser local to a test is destroyed before these members are.
class DesktopBrowserTest : public testing::Test {
 protected:
  // The default script; a test can replace it with its own SetScript call, as the Browser.close
  // test does.
  DesktopBrowserTest() { fake_.SetScript(&FakeDevToolsBrowser::LoadedPageAnswer); }

  std::unique_ptr<DevToolsHttpClient> HttpClient(std::shared_ptr<const DeviceMetrics> device_metrics = nullptr) {
    auto http_client = std::make_unique<DevToolsHttpClient>(
        DevToolsEndpoint(NetAddress("127.0.0.1", fake_.port())), network_.url_loader_factory(),
        network_.socket_factory(), std::move(device_metrics), std::set<WebViewType>{WebViewType::kBackgroundPage},
        "normal");
    EXPECT_TRUE(http_client->Init(ostrel::TimeDelta::FromSeconds(5)).IsOk());
    return http_client;
  }

  // The browser-wide client of the scripted browser, or one that cannot
  // connect.
  std::unique_ptr<DevToolsClient> BrowserWideClient(bool reachable = true) {
    // Both urls name the same live port and differ only in the path, so an unreachable client
    // fails on the path and not for want of a listener.
    const std::string url = reachable ? "ws://127.0.0.1:" + std::to_string(fake_.port()) + "/devtools/browser/fake"
                                      : "ws://127.0.0.1:" + std::to_string(fake_.port()) + "/no-such-endpoint";
    return std::make_unique<DevToolsClientImpl>(network_.socket_factory(), url, "browser");
  }

  // Kind lets the replay test build a ReplayBrowser, which inherits DesktopBrowser's constructors,
  // from the same arguments. The holders go in as pointers and come back empty, so a test that
  // needs a path must read it before this call, and one that builds several browsers must call
  // CreateUnique again for each temporary profile.
  template <typename Kind = DesktopBrowser>
  std::unique_ptr<Kind> MakeDesktop(ostrel::Process process, const ostrel::CommandLine& command_line,
                                    std::shared_ptr<const DeviceMetrics> device_metrics = nullptr,
                                    bool reachable = true) {
    return std::make_unique<Kind>(HttpClient(std::move(device_metrics)), BrowserWideClient(reachable),
                                  std::vector<std::unique_ptr<DevToolsEventListener>>(), "normal", std::move(process),
                                  command_line, &profile_, &extensions_,
                                  /*network_connection_enabled=*/true);
  }

  // Keeps the commands sent on the browser-wide session. A log entry is the target's name, a colon
  // and the method, so "browser:Browser.close" is kept and "page-1:Page.setDeviceMetricsOverride"
  // is not.
  std::vector<std::string> BrowserCommands() const {
    std::vector<std::string> commands;
    for (const std::string& command : fake_.command_log()) {
      // With position 0, rfind can match only at the start, which makes this a prefix test.
      if (command.rfind("browser:", 0) == 0) commands.push_back(command);
    }
    return commands;
  }

  TestDriverNetwork network_;
  FakeDevToolsBrowser fake_;
  // The launcher's holders, handed to the browser.
  TempDirWithRetry profile_;
  TempDirWithRetry extensions_;
};

// Cleaning up takes two steps: Quit ends the process but leaves the directories on disk, and the
// destructor then deletes them. The paths are copied first because the holders are empty after
// MakeDesktop.
TEST_F(DesktopBrowserTest, TakesTheLaunchersDirectoriesAndDeletesThemOnceQuit) {
  ASSERT_TRUE(profile_.CreateUnique());
  ASSERT_TRUE(extensions_.CreateUnique());
  const ostrel::FilePath profile = profile_.GetPath();
  const ostrel::FilePath extensions = extensions_.GetPath();
  ostrel::Process process = StartSleeper();
  const ostrel::ProcessId pid = process.Pid();

  std::unique_ptr<DesktopBrowser> browser = MakeDesktop(std::move(process), BrowserCommandLine({}));
  // Empty holders show that ownership moved, so the fixture's own cleanup can no longer delete
  // directories that a browser still uses.
  EXPECT_TRUE(profile_.GetPath().empty());
  EXPECT_TRUE(extensions_.GetPath().empty());
  DesktopBrowser* desktop = nullptr;
  ASSERT_TRUE(browser->GetAsDesktop(&desktop).IsOk());
  EXPECT_EQ(desktop, browser.get());
  EXPECT_EQ(browser->GetOperatingSystemName(), "Linux");
  EXPECT_TRUE(browser->IsNetworkConnectionEnabled());
  EXPECT_EQ(browser->GetNetworkConnection(), 6);

  // A temporary profile is not worth a clean exit: the process is killed
  // without a word to the browser.
  ASSERT_TRUE(browser->Quit().IsOk());
  // This holds only if Quit waits for the child as well as killing it, since an unreaped child
  // would still be found.
  EXPECT_TRUE(IsGone(pid));
  EXPECT_THAT(fake_.command_log(), IsEmpty());
  EXPECT_TRUE(ostrel::DirectoryExists(profile));
  browser.reset();
  EXPECT_FALSE(ostrel::PathExists(profile));
  EXPECT_FALSE(ostrel::PathExists(extensions));
}

// What the browser leaves in the temporary directory for a profile: a
// directory holding its singleton socket and cookie, linked from the profile.
ostrel::FilePath MakeSingletonDirectory(const ostrel::FilePath& parent, const ostrel::FilePath& profile) {
  // The pid keeps test processes that run side by side apart. Within one process the name repeats,
  // so a directory from an earlier call under the same parent must be gone first, or the cookie's
  // symlink fails with EEXIST.
  const ostrel::FilePath dir = parent.Append("org.chromium.Chromium.test" + std::to_string(getpid()));
  EXPECT_TRUE(ostrel::CreateDirectory(dir));
  EXPECT_TRUE(ostrel::WriteFile(dir.Append("SingletonSocket"), ""));
  // A symlink's target need not exist; here the target text itself is the cookie's content.
  EXPECT_EQ(symlink("12345", dir.Append("SingletonCookie").value().c_str()), 0);
  // This link ties the two directories together: RemoveSingletonDirectory is given only the
  // profile's path.
  EXPECT_EQ(symlink(dir.Append("SingletonSocket").value().c_str(), profile.Append("SingletonSocket").value().c_str()),
            0);
  return dir;
}

// The shell starts a second process in its own group, so killing the shell alone would leave the
// helper alive. The group and the singleton directory must both be gone once Quit returns, while
// the browser object still exists.
TEST_F(DesktopBrowserTest, QuitEndsTheBrowsersWholeGroupAndItsSingletonDirectory) {
  ASSERT_TRUE(profile_.CreateUnique());
  ostrel::FilePath temp_dir;
  ASSERT_TRUE(ostrel::GetTempDir(&temp_dir));
  const ostrel::FilePath singleton_dir = MakeSingletonDirectory(temp_dir, profile_.GetPath());
  // A browser with a helper in its group.
  ostrel::TestPipe helper_pid;
  ostrel::LaunchOptions options;
  // The new group's id equals the shell's pid, which is why pid also serves below as the group to
  // search.
  options.new_process_group = true;
  // The pipe's write end becomes descriptor 3 in the child, where the shell reports the helper's
  // pid.
  options.fds_to_remap = {{helper_pid.write_fd(), 3}};
  // $! is the pid of the background sleep, and wait keeps the shell alive as the group's leader.
  // The sleep inherits descriptor 3 and holds it open, so the reader takes one line and does not
  // wait for end of file.
  ostrel::Process process =
      ostrel::LaunchProcess({"/bin/sh", "-c", "sleep 30 & echo $! >&3; exec 3>&-; wait"}, options);
  ASSERT_TRUE(process.IsValid());
  const ostrel::ProcessId pid = process.Pid();
  // With the parent's own copy still open, the read could never see end of file if the shell ended
  // without writing.
  helper_pid.CloseWrite();
  const ostrel::ProcessId helper = std::stoi(helper_pid.Read(/*one_line=*/true));

  // Checked before quitting, so that the empty group found later is the work of Quit and not of a
  // helper that never joined.
  EXPECT_THAT(ostrel::FindLiveProcessesInGroup(pid), Contains(helper));

  std::unique_ptr<DesktopBrowser> browser = MakeDesktop(std::move(process), BrowserCommandLine({}));
  EXPECT_EQ(browser->GetProcessId(), pid);
  ASSERT_TRUE(browser->Quit().IsOk());
  EXPECT_TRUE(IsGone(pid));
  EXPECT_THAT(ostrel::FindLiveProcessesInGroup(pid), IsEmpty());
  EXPECT_FALSE(ostrel::PathExists(singleton_dir));
}

// Only the first row meets both conditions: the directory sits directly in the temporary directory
// and holds nothing but the singleton files. The other two rows break one condition each, and
// their directories must survive.
TEST(RemoveSingletonDirectoryTest, RemovesOnlyABrowsersOwnDirectoryBesideTheProfile) {
  ostrel::FilePath temp_dir;
  ASSERT_TRUE(ostrel::GetTempDir(&temp_dir));
  const struct {
    const char* name;
    // Puts the directory inside another temporary directory, one level too deep.
    bool nested;
    // Null adds no file.
    const char* extra_file;
    bool removed;
  } cases[] = {
      {"only the singleton files, in the temporary directory", false, nullptr, true},
      {"another file beside them", false, "notes.txt", false},
      {"not directly in the temporary directory", true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirWithRetry profile;
    TempDirWithRetry holder;
    ASSERT_TRUE(profile.CreateUnique());
    ASSERT_TRUE(holder.CreateUnique());
    const ostrel::FilePath dir = MakeSingletonDirectory(c.nested ? holder.GetPath() : temp_dir, profile.GetPath());
    if (c.extra_file) {
      ASSERT_TRUE(ostrel::WriteFile(dir.Append(c.extra_file), "x"));
    }
    RemoveSingletonDirectory(profile.GetPath());
    EXPECT_EQ(ostrel::PathExists(dir), !c.removed);
    // The name depends only on the pid, so the directory that the second row leaves behind would
    // make a later call in this process fail. A nested one goes with its holder.
    if (!c.nested) ostrel::DeletePathRecursively(dir);
  }
}

// A clean exit is requested for either of two reasons: the profile is not a temporary one, or a
// network log is being written. The first row never creates profile_, and an empty holder is what
// stands for the user's own profile.
TEST_F(DesktopBrowserTest, ClosesThroughDevToolsOnTheUsersProfileOrWithANetworkLog) {
  const struct {
    const char* name;
    bool temporary_profile;
    std::vector<std::string> switches;
  } cases[] = {
      {"the user's own profile", false, {}},
      {"a temporary profile with a network log", true, {"log-net-log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.temporary_profile) {
      ASSERT_TRUE(profile_.CreateUnique());
    }
    ostrel::Process process = StartSleeper();
    const ostrel::ProcessId pid = process.Pid();
    // The browser ends itself once asked to close.
    fake_.SetScript([pid](const FakeDevToolsBrowser::Command& command) {
      // The signal comes from the script and not from the browser object, yet the child stays a
      // zombie until Quit reaps it.
      if (command.method == "Browser.close") kill(pid, SIGTERM);
      // Every command gets an empty success result, so none is left waiting for an answer.
      return std::vector<std::string>{FakeDevToolsBrowser::Result(command, ostrel::DictionaryValue())};
    });
    std::unique_ptr<DesktopBrowser> browser = MakeDesktop(std::move(process), BrowserCommandLine(c.switches));
    ASSERT_TRUE(browser->Quit().IsOk());
    EXPECT_TRUE(IsGone(pid));
    // Shows that the process was asked to end; a plain kill would pass the check above as well.
    EXPECT_THAT(BrowserCommands(), Contains("browser:Browser.close"));
  }
}

// The empty profile holder puts Quit on the path that asks through DevTools first. The
// browser-wide client cannot connect, so no command arrives, and the process must be ended all the
// same.
TEST_F(DesktopBrowserTest, ABrowserThatCannotBeAskedToCloseIsTerminated) {
  ostrel::Process process = StartSleeper();
  const ostrel::ProcessId pid = process.Pid();
  std::unique_ptr<DesktopBrowser> browser =
      MakeDesktop(std::move(process), BrowserCommandLine({}), nullptr, /*reachable=*/false);
  ASSERT_TRUE(browser->Quit().IsOk());
  EXPECT_TRUE(IsGone(pid));
  EXPECT_THAT(BrowserCommands(), IsEmpty());
}

// With a temporary profile Quit kills, and with the user's own it asks first and then terminates.
// Both paths must accept a handle that has no child behind it.
TEST_F(DesktopBrowserTest, AHandleWithoutALiveChildCountsAsEnded) {
  // Signalling id -1 would end every process of the user, and id 0 the
  // test's own process group; this test would not survive either.
  for (ostrel::ProcessId pid : {-1, 0}) {
    SCOPED_TRACE(pid);
    // MakeDesktop empties the holder, so each round needs a new directory to stay on the kill
    // path.
    ASSERT_TRUE(profile_.CreateUnique());
    std::unique_ptr<DesktopBrowser> browser = MakeDesktop(ostrel::Process(pid), BrowserCommandLine({}));
    EXPECT_TRUE(browser->Quit().IsOk());
  }
  // A child that was reaped elsewhere (waitpid then fails with ECHILD) has
  // ended too, and its id, free for reuse, is not signalled.
  ostrel::Process sleeper = StartSleeper();
  const ostrel::ProcessId reaped = sleeper.Pid();
  // Kills and reaps the child, so its id no longer names a child of this test when the browser
  // receives it.
  EndSleeper(reaped);
  ASSERT_TRUE(profile_.CreateUnique());
  EXPECT_TRUE(MakeDesktop(ostrel::Process(reaped), BrowserCommandLine({}))->Quit().IsOk());

  // The user's own profile: termination refuses such a handle, which still
  // counts as ended.
  std::unique_ptr<DesktopBrowser> browser =
      MakeDesktop(ostrel::Process(0), BrowserCommandLine({}), nullptr, /*reachable=*/false);
  EXPECT_TRUE(browser->Quit().IsOk());
}

// Destroys a browser without calling Quit, which must keep the directories, log their paths and
// leave the process running.
TEST_F(DesktopBrowserTest, ABrowserLeftRunningKeepsItsDirectoriesAndNamesThem) {
  ASSERT_TRUE(profile_.CreateUnique());
  ASSERT_TRUE(extensions_.CreateUnique());
  // Second holders on the same paths: they keep the paths readable after MakeDesktop empties the
  // fixture's holders, and they delete the directories at the end, since the browser leaves them
  // behind.
  TempDirWithRetry profile;
  TempDirWithRetry extensions;
  ASSERT_TRUE(profile.Set(profile_.GetPath()));
  ASSERT_TRUE(extensions.Set(extensions_.GetPath()));
  ostrel::Process process = StartSleeper();
  const ostrel::ProcessId pid = process.Pid();
  {
    // The list below is exact, so one more line captured in this block would fail the test.
    ScopedLogCapture capture(ostrel::logging::LOGGING_WARNING);
    std::unique_ptr<DesktopBrowser> browser = MakeDesktop(std::move(process), BrowserCommandLine({}));
    browser.reset();
    EXPECT_THAT(capture.captured(),
                ElementsAre("Velmora quit unexpectedly, leaving behind temporary directoriesfor debugging:",
                            "Velmora user data directory: " + profile.GetPath().value(),
                            "VelmoraDriver automation extension directory: " + extensions.GetPath().value()));
  }
  EXPECT_TRUE(ostrel::DirectoryExists(profile.GetPath()));
  EXPECT_TRUE(ostrel::DirectoryExists(extensions.GetPath()));
  // Nor is the process signalled.
  EXPECT_FALSE(IsGone(pid));
  EndSleeper(pid);
}

TEST_F(DesktopBrowserTest, WaitsForAPageByItsUrlPrefix) {
  fake_.AddTarget({"page-1", "page", "http://127.0.0.1/other"});
  // No process is needed, as this test only looks for pages and never quits.
  std::unique_ptr<DesktopBrowser> browser = MakeDesktop(ostrel::Process(), BrowserCommandLine({}));

  std::unique_ptr<WebView> web_view;
  // With a zero timeout a missing page is an error at once. "page-1" is listed, but its url does
  // not begin with the prefix.
  EXPECT_EQ(browser->WaitForPageToLoad("http://127.0.0.1/app", ostrel::TimeDelta(), &web_view, true).message(),
            "unknown error: page could not be found: http://127.0.0.1/app");
  // The list is exact: the version request is the only HTTP request so far, so the page search
  // itself made none.
  EXPECT_THAT(fake_.http_paths(), ElementsAre("/json/version"));

  // The page turns up while the browser polls; the case of the prefix
  // matters.
  fake_.AddTarget({"page-upper", "page", "HTTP://127.0.0.1/app/main.html"});
  // The delay makes it likely that the wait has begun before the page appears, and is far below
  // the ten-second timeout. Should the page come first, the test still passes.
  std::thread late_page([this] {
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(150));
    fake_.AddTarget({"page-2", "page", "http://127.0.0.1/app/main.html"});
  });
  Status status =
      browser->WaitForPageToLoad("http://127.0.0.1/app", ostrel::TimeDelta::FromSeconds(10), &web_view, true);
  // Joined before an assertion can return from the test, because destroying a joinable thread ends
  // the program.
  late_page.join();
  ASSERT_TRUE(status.IsOk()) << status.message();
  ASSERT_TRUE(web_view);
  // "page-upper" was added first, so getting "page-2" shows that a url differing only in case was
  // passed over.
  EXPECT_EQ(web_view->GetId(), "page-2");
  EXPECT_THAT(fake_.command_log(), Contains("page-2:Page.addScriptToEvaluateOnNewDocument"));
  // The caller owns it; the browser does not track it.
  WebView* tracked = nullptr;
  EXPECT_TRUE(browser->GetWebViewById("page-2", &tracked).IsError());
}

// One browser waits for both kinds of page, and the log then tells which of them received an
// override. The second browser, built without metrics, shows that emulation and touch are off by
// default.
TEST_F(DesktopBrowserTest, MobileEmulationReachesPagesButNotBackgroundPages) {
  fake_.AddTarget({"background", "background_page", "halvex-extension://abc/background.html"});
  fake_.AddTarget({"page-1", "page", "http://127.0.0.1/app"});
  auto metrics = std::make_shared<DeviceMetrics>(360, 640, 2.0, true, true);
  std::unique_ptr<DesktopBrowser> browser = MakeDesktop(ostrel::Process(), BrowserCommandLine({}), metrics);
  EXPECT_TRUE(browser->IsMobileEmulationEnabled());
  EXPECT_TRUE(browser->HasTouchScreen());

  std::unique_ptr<WebView> web_view;
  // The next wait replaces this view, but the fake's log keeps the commands of both pages.
  ASSERT_TRUE(browser->WaitForPageToLoad("halvex-extension://abc/", ostrel::TimeDelta::FromSeconds(10), &web_view, true)
                  .IsOk());
  ASSERT_TRUE(
      browser->WaitForPageToLoad("http://127.0.0.1/", ostrel::TimeDelta::FromSeconds(10), &web_view, true).IsOk());
  std::vector<std::string> emulated;
  for (const std::string& command : fake_.command_log()) {
    if (command.find("Page.setDeviceMetricsOverride") != std::string::npos) emulated.push_back(command);
  }
  // The exact list fails on an override sent to the background page and also on a second one sent
  // to "page-1".
  EXPECT_THAT(emulated, ElementsAre("page-1:Page.setDeviceMetricsOverride"));

  std::unique_ptr<DesktopBrowser> plain = MakeDesktop(ostrel::Process(), BrowserCommandLine({}));
  EXPECT_FALSE(plain->IsMobileEmulationEnabled());
  EXPECT_FALSE(plain->HasTouchScreen());
}

// Both kinds of quit report success without touching anything. The replay is given a live sleeper
// on purpose, so that a process left alone can be told from one that was ended.
TEST_F(DesktopBrowserTest, RemoteAndReplayBrowsersLeaveTheBrowserAlone) {
  auto remote = std::make_unique<RemoteBrowser>(HttpClient(), BrowserWideClient(),
                                                std::vector<std::unique_ptr<DevToolsEventListener>>(), "normal");
  DesktopBrowser* desktop = nullptr;
  EXPECT_EQ(remote->GetAsDesktop(&desktop).message(), "unknown error: operation is unsupported with remote debugging");
  EXPECT_EQ(remote->GetOperatingSystemName(), "");
  EXPECT_FALSE(remote->IsMobileEmulationEnabled());
  EXPECT_FALSE(remote->HasTouchScreen());
  EXPECT_TRUE(remote->Quit().IsOk());

  ASSERT_TRUE(profile_.CreateUnique());
  const ostrel::FilePath profile = profile_.GetPath();
  ostrel::Process process = StartSleeper();
  const ostrel::ProcessId pid = process.Pid();
  std::unique_ptr<ReplayBrowser> replay = MakeDesktop<ReplayBrowser>(std::move(process), BrowserCommandLine({}));
  ASSERT_TRUE(replay->GetAsDesktop(&desktop).IsOk());
  // ReplayBrowser does not override GetAsDesktop, so it passes for a desktop browser through the
  // inherited method.
  EXPECT_EQ(desktop, replay.get());
  EXPECT_EQ(replay->GetOperatingSystemName(), "Linux");
  EXPECT_TRUE(replay->Quit().IsOk());
  EXPECT_FALSE(IsGone(pid));
  // Its quit counts, so its directories go with it.
  replay.reset();
  EXPECT_FALSE(ostrel::PathExists(profile));
  // Covers the whole test: neither browser sent a command while being built, quit or destroyed.
  EXPECT_THAT(fake_.command_log(), IsEmpty());
  EndSleeper(pid);
}

}  // namespace
