/*
 * Checks windows, permissions and quitting against a running headless browser. SetUp starts it,
 * connects an HTTP client to its port and moves the process and the temporary profile into a
 * DesktopBrowser, which from then on has to end the one and delete the other. The fixture keeps
 * the process id and the profile path, so that the quit tests can look for both afterwards.
 * NetworkLogBrowserTest changes only the command line, which makes Quit ask the browser to close
 * instead of killing it.
 */
#include <signal.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/net_util.h"
#include "velmoradriver/net/timeout.h"

namespace {

using ::testing::Contains;
using ::testing::Not;

// Whether a process of the group `pgid` is still there, waiting up to
// `wait` for the last one to go.
bool GroupOutlives(ostrel::ProcessId pgid, ostrel::TimeDelta wait) {
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + wait;
  // Signal 0 delivers nothing and only probes, and a negative id addresses the whole group.
  // Success means that a member is there, and so does an error such as EPERM; only ESRCH says the
  // group is empty. errno is read only after kill has failed.
  while (kill(-pgid, 0) == 0 || errno != ESRCH) {
    // Checked after the probe, so the group is probed at least once even when `wait` is zero.
    if (ostrel::TimeTicks::Now() >= deadline) return true;
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(50));
  }
  return false;
}

// The real browser as the desktop launcher hands it over: its process and
// its temporary profile belong to the DesktopBrowser.
class DesktopBrowserBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(headless_.Start());
    auto http_client = std::make_unique<DevToolsHttpClient>(DevToolsEndpoint(NetAddress("127.0.0.1", headless_.port())),
                                                            network_.url_loader_factory(), network_.socket_factory(),
                                                            nullptr, std::set<WebViewType>(), "normal");
    ASSERT_TRUE(http_client->Init(ostrel::TimeDelta::FromSeconds(30)).IsOk());
    auto browser_wide_client =
        std::make_unique<DevToolsClientImpl>(network_.socket_factory(), headless_.browser_websocket_url(), "browser");
    ostrel::Process process = headless_.TakeProcess();
    // Read before the process moves into the browser below, after which the local handle no longer
    // has it.
    pid_ = process.Pid();
    profile_path_ = headless_.user_data_dir();
    // The DesktopBrowser takes the directory out of this holder, so the end of SetUp does not
    // touch the profile. `no_extensions` stays empty and hands nothing over.
    TempDirWithRetry profile;
    ASSERT_TRUE(profile.Set(headless_.TakeUserDataDir()));
    TempDirWithRetry no_extensions;
    browser_ = std::make_unique<DesktopBrowser>(std::move(http_client), std::move(browser_wide_client),
                                                std::vector<std::unique_ptr<DevToolsEventListener>>(), "normal",
                                                std::move(process), BrowserCommandLine(), &profile, &no_extensions,
                                                /*network_connection_enabled=*/false);
    ASSERT_TRUE(browser_->GetWebViewIdForFirstTab(&first_tab_, true).IsOk());
  }

  // What the browser was started with, as far as quitting it cares.
  virtual ostrel::CommandLine BrowserCommandLine() const { return ostrel::CommandLine(ostrel::FilePath("velmora")); }

  void TearDown() override {
    // A failed test still ends the browser it took over.
    if (browser_ && pid_ > 0) browser_->Quit();
    browser_.reset();
  }

  std::vector<std::string> TrackedIds() {
    std::vector<std::string> ids;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(browser_->GetWebViewIds(&ids, true).IsOk());
    return ids;
  }

  // Declared before browser_ and so destroyed after it: the browser's clients were given this
  // network's factories.
  TestDriverNetwork network_;
  HeadlessBrowser headless_;
  std::unique_ptr<DesktopBrowser> browser_;
  ostrel::ProcessId pid_ = -1;
  ostrel::FilePath profile_path_;
  std::string first_tab_;
};

TEST_F(DesktopBrowserBrowserTest, OpensTabsAndWindowsAndClosesThem) {
  std::string tab;
  ASSERT_TRUE(browser_->NewWindow(first_tab_, WindowType::kTab, &tab).IsOk());
  std::string window;
  ASSERT_TRUE(browser_->NewWindow(first_tab_, WindowType::kWindow, &window).IsOk());
  // A superset, so that further views the browser may list do not fail the test.
  EXPECT_THAT(TrackedIds(), testing::IsSupersetOf({first_tab_, tab, window}));

  Window first;
  Window second;
  ASSERT_TRUE(browser_->GetWindow(first_tab_, &first).IsOk());
  ASSERT_TRUE(browser_->GetWindow(window, &second).IsOk());
  EXPECT_NE(first.id, second.id);

  ASSERT_TRUE(browser_->ActivateWebView(tab).IsOk());
  ASSERT_TRUE(browser_->CloseWebView(tab).IsOk());
  EXPECT_THAT(TrackedIds(), Not(Contains(tab)));
  // The closed tab must be gone from the lookup as well as from the list, while the window opened
  // beside it stays.
  WebView* view = nullptr;
  EXPECT_TRUE(browser_->GetWebViewById(tab, &view).IsError());
  EXPECT_TRUE(browser_->GetWebViewById(window, &view).IsOk());
}

TEST_F(DesktopBrowserBrowserTest, SetsAndReadsBoundsAndStates) {
  ASSERT_TRUE(
      browser_->SetWindowRect(first_tab_, ParseDict(R"({"x": 30, "y": 40, "width": 640, "height": 480})")).IsOk());
  WindowRect rect;
  ASSERT_TRUE(browser_->GetWindowRect(first_tab_, &rect).IsOk());
  EXPECT_EQ(rect.x, 30);
  EXPECT_EQ(rect.y, 40);
  EXPECT_EQ(rect.width, 640);
  EXPECT_EQ(rect.height, 480);

  // As a window command finds it: fullscreen goes through the page unless
  // the browser says it is headless.
  WebView* page = nullptr;
  ASSERT_TRUE(browser_->GetWebViewById(first_tab_, &page).IsOk());
  ASSERT_TRUE(page->ConnectIfNecessary().IsOk());
  ASSERT_TRUE(
      page->WaitForPendingNavigations(std::string(), Timeout(ostrel::TimeDelta::FromSeconds(30)), false).IsOk());

  // Each from the state the one before left.
  const struct {
    // Pointers to members of Browser, called on browser_ in array order, so maximizing starts from
    // minimized and fullscreen from maximized.
    Status (Browser::*change)(const std::string&);
    const char* state;
  } changes[] = {
      {&Browser::MinimizeWindow, "minimized"},
      {&Browser::MaximizeWindow, "maximized"},
      {&Browser::FullscreenWindow, "fullscreen"},
  };
  Window window;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.state);
    Status status = (browser_.get()->*change.change)(first_tab_);
    ASSERT_TRUE(status.IsOk()) << status.message();
    ASSERT_TRUE(browser_->GetWindow(first_tab_, &window).IsOk());
    EXPECT_EQ(window.state, change.state);
  }

  // Restoring: new bounds leave any special state first.
  ASSERT_TRUE(browser_->SetWindowRect(first_tab_, ParseDict(R"({"width": 500, "height": 400})")).IsOk());
  // The loop left the window fullscreen; a size without a position is enough to bring it back to
  // normal.
  ASSERT_TRUE(browser_->GetWindow(first_tab_, &window).IsOk());
  EXPECT_EQ(window.state, "normal");
  EXPECT_EQ(window.width, 500);
  EXPECT_EQ(window.height, 400);
}

TEST_F(DesktopBrowserBrowserTest, SetsPermissionsForThePageOrigin) {
  // The permission is set for the page's origin, so the tab loads a page from a local server
  // first.
  TestPageServer server{{{"/", "<p>page</p>"}}};
  WebView* page = nullptr;
  ASSERT_TRUE(browser_->GetWebViewById(first_tab_, &page).IsOk());
  ASSERT_TRUE(page->ConnectIfNecessary().IsOk());
  const Timeout timeout(ostrel::TimeDelta::FromSeconds(30));
  ASSERT_TRUE(page->Load(server.Url("/"), &timeout).IsOk());
  ASSERT_TRUE(page->WaitForPendingNavigations(std::string(), timeout, false).IsOk());

  // The three states are set in turn on one page, so each has to replace the one before.
  for (auto [state, name] :
       {std::pair(PermissionState::kGranted, "granted"), std::pair(PermissionState::kDenied, "denied"),
        std::pair(PermissionState::kPrompt, "prompt")}) {
    ASSERT_TRUE(browser_->SetPermission(ParseDict(R"({"name": "geolocation"})").DeepCopy(), state, false, page).IsOk());
    std::unique_ptr<ostrel::Value> result;
    // The script returns a promise; awaiting it yields the state string that the comparison needs.
    ASSERT_TRUE(page->EvaluateScript(std::string(),
                                     "navigator.permissions.query({name: 'geolocation'}).then(s => s.state)",
                                     /*await_promise=*/true, &result)
                    .IsOk());
    ASSERT_TRUE(result && result->is_string());
    EXPECT_EQ(result->GetString(), name);
  }
  EXPECT_TRUE(browser_->SetAcceptInsecureCerts().IsOk());
}

TEST_F(DesktopBrowserBrowserTest, QuitEndsTheBrowserAndItsProfileGoesWithIt) {
  ASSERT_TRUE(ostrel::DirectoryExists(profile_path_));
  ASSERT_TRUE(browser_->Quit().IsOk());
  // The probe would still succeed for a process that has ended but was not reaped, so this also
  // shows that Quit collected it.
  EXPECT_NE(kill(pid_, 0), 0);
  // The browser leads its process group, so its id names the group too. Killed helpers can linger
  // briefly until they are reaped, hence the wait.
  EXPECT_FALSE(GroupOutlives(pid_, ostrel::TimeDelta::FromSeconds(10)));
  // Quit ends the process, but the profile is deleted only when the instance is destroyed.
  browser_.reset();
  EXPECT_FALSE(ostrel::PathExists(profile_path_));
}

// A browser that writes a network log is asked to close, even on a temporary
// profile.
class NetworkLogBrowserTest : public DesktopBrowserBrowserTest {
 protected:
  // Called from SetUp, when the object is fully constructed, so the base fixture gets this
  // override.
  ostrel::CommandLine BrowserCommandLine() const override {
    ostrel::CommandLine command_line = DesktopBrowserBrowserTest::BrowserCommandLine();
    // Quitting looks only for the presence of the switch, not at its value.
    command_line.AppendSwitchASCII("log-net-log", "net-log.json");
    return command_line;
  }
};

TEST_F(NetworkLogBrowserTest, QuitClosesTheBrowser) {
  // Sends Browser.close and allows ten seconds; the process is terminated only if it could not be
  // asked or has not exited by then.
  ASSERT_TRUE(browser_->Quit().IsOk());
  EXPECT_NE(kill(pid_, 0), 0);
  // This command line has no user-data-dir switch, so Quit searches for no helpers by argument,
  // and the group probe alone shows that they are gone.
  EXPECT_FALSE(GroupOutlives(pid_, ostrel::TimeDelta::FromSeconds(10)));
  browser_.reset();
  EXPECT_FALSE(ostrel::PathExists(profile_path_));
}

}  // namespace
