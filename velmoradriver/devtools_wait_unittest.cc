/*
 * Runs the DevTools wait and the set-up of the browser-wide client against a fake browser on a
 * local port. The wait tests script the version reply and the targets, call Wait, and then compare
 * the status, the retry flag, the client and the captured warnings. The last two tests call
 * CreateBrowserWideDevToolsClient directly and look at which listeners were connected and what is
 * handed out on failure.
 */
#include "velmoradriver/devtools_wait.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/scoped_driver_option.h"
#include "tests/support/scoped_log_capture.h"
#include "velmoradriver/browser_wide_client.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/net/net_util.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// `extra` is pasted as it stands into the middle of the JSON object, so it must be empty or end
// with a comma. The last raw string needs its own delimiter, because its text contains a
// parenthesis followed by a quote, which would end a plain one.
std::string VersionBody(const std::string& browser, const std::string& extra = std::string()) {
  return R"({"Browser": ")" + browser + R"(", "Protocol-Version": "1.3", "User-Agent": "Mozilla/5.0", )" + extra +
         R"j("WebKit-Version": "537.36 (@0123456789abcdef0123456789abcdef01234567)"})j";
}

class DevToolsWaitTest : public testing::Test {
 protected:
  DevToolsEndpoint endpoint() const { return DevToolsEndpoint(NetAddress("127.0.0.1", browser_.port())); }

  Status Wait(LaunchKind kind = LaunchKind::kDesktop, const std::string& binary = "/opt/velmora") {
    // Dropping the earlier client makes sure that one found afterwards comes from this call.
    // `retry_` is left alone, so that tests can choose its starting value.
    client_.reset();
    return WaitForDevToolsAndCheckVersion(endpoint(), network_.url_loader_factory(), network_.socket_factory(),
                                          capabilities_, 1, &client_, &retry_, kind, binary);
  }

  // Members are destroyed in reverse order, so `client_` goes while the fake browser and the
  // network it was made with still exist.
  TestDriverNetwork network_;
  FakeDevToolsBrowser browser_;
  Capabilities capabilities_;
  std::unique_ptr<DevToolsHttpClient> client_;
  bool retry_ = false;
};

TEST_F(DevToolsWaitTest, AcceptedVersions) {
  // Without a page an accepted version would still end in a timeout.
  browser_.AddTarget({"p1", "page", "about:blank"});
  const struct {
    std::string browser;
    std::vector<std::string> warnings;
  } cases[] = {
      {"Halvex/94.0.4606.61", {}},
      {"Halvex/95.0.4638.0", {"This version of VelmoraDriver has not been tested with Velmora version 95."}},
      {"", {"Unable to retrieve Velmora version. Unable to verify browser compatibility."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.browser);
    browser_.SetVersionBody(VersionBody(c.browser));
    // Made anew for each case, so that a case sees only its own warnings.
    ScopedLogCapture warnings(ostrel::logging::LOGGING_WARNING);
    // Reset so that the true expected below comes from this call and not from the previous case.
    retry_ = false;
    ASSERT_TRUE(Wait().IsOk());
    EXPECT_TRUE(retry_);
    ASSERT_TRUE(client_);
    EXPECT_EQ(warnings.captured(), c.warnings);
  }
}

TEST_F(DevToolsWaitTest, RefusedVersionsStopTheRetries) {
  browser_.AddTarget({"p1", "page", "about:blank"});
  // The versions lie on both sides of the accepted 94 and 95, with 96 as the first one refused
  // above them. The suffix follows the launch kind: Android names the package although a binary is
  // given, desktop names the binary only if there is one, and remote names neither.
  const struct {
    std::string version;
    LaunchKind kind;
    std::string binary;
    std::string suffix;
  } cases[] = {
      {"93.0.4577.0", LaunchKind::kDesktop, "/opt/velmora", " with binary path /opt/velmora"},
      {"156.0.1.2", LaunchKind::kDesktop, "", ""},
      {"96.0.4664.0", LaunchKind::kAndroid, "/opt/velmora", " with package name com.example.velmora"},
      {"96.0.4664.0", LaunchKind::kRemote, "/opt/velmora", ""},
  };
  // It has to match the package in the version body, or the wait would end with the request to
  // close the other browser before it looked at the version.
  capabilities_.android_package = "com.example.velmora";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Without a package the browser info is not an Android one.
    browser_.SetVersionBody(VersionBody("Halvex/" + c.version, R"("Android-Package": "com.example.velmora", )"));
    retry_ = true;
    Status status = Wait(c.kind, c.binary);
    EXPECT_EQ(status.code(), kSessionNotCreated);
    EXPECT_EQ(status.message(),
              "session not created: This version of VelmoraDriver only supports Velmora version 94\n"
              "Current browser version is " +
                  c.version + c.suffix);
    EXPECT_FALSE(retry_);
    // A refused browser's client is not handed out.
    EXPECT_FALSE(client_);
  }
}

TEST_F(DevToolsWaitTest, DisableBuildCheckAcceptsAnyVersion) {
  browser_.AddTarget({"p1", "page", "about:blank"});
  // Version 156 is refused without the option, as the test above shows.
  browser_.SetVersionBody(VersionBody("Halvex/156.0.7000.0"));
  ScopedDriverOption option("disable-build-check");
  ScopedLogCapture warnings(ostrel::logging::LOGGING_WARNING);
  ASSERT_TRUE(Wait().IsOk());
  EXPECT_THAT(warnings.captured(),
              ElementsAre("You are using an unsupported command-line switch: --disable-build-check. Please don't "
                          "report bugs that cannot be reproduced with this switch removed."));
}

TEST_F(DevToolsWaitTest, AnAndroidBrowserOfAnotherPackage) {
  browser_.AddTarget({"p1", "page", "about:blank"});
  browser_.SetVersionBody(VersionBody("Halvex/94.0.4606.61", R"("Android-Package": "com.other", )"));
  // The version is supported and a page is open, so the differing package is the one reason left
  // to fail.
  capabilities_.android_package = "com.mine";
  retry_ = false;
  EXPECT_EQ(Wait(LaunchKind::kAndroid).message(), "session not created: please close 'com.other' and try again");
  EXPECT_FALSE(retry_);  // left as the caller set it
}

TEST_F(DevToolsWaitTest, ABrowserWithoutPagesTimesOut) {
  browser_.SetVersionBody(VersionBody("Halvex/94.0.4606.61"));
  // The target list is not empty, but neither entry is a page, so the wait has to look at the
  // types.
  browser_.AddTarget({"bg", "background_page", "halvex-extension://x/bg.html"});
  browser_.AddTarget({"o", "other", "about:blank"});
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  Status status = Wait();
  EXPECT_EQ(status.message(), "unknown error: unable to discover open pages");
  // The full second that Wait allows must have passed, since a page could still have opened until
  // then.
  EXPECT_GE(ostrel::TimeTicks::Now() - start, ostrel::TimeDelta::FromSeconds(1));
  // The browser answered with an accepted version, so a new attempt may still succeed.
  EXPECT_TRUE(retry_);
  EXPECT_FALSE(client_);
}

TEST_F(DevToolsWaitTest, ATargetListThatCannotBeReadIsReturned) {
  browser_.SetVersionBody(VersionBody("Halvex/94.0.4606.61"));
  // The reply has status 200, so it is the content that fails. The last check shows that such a
  // list is reported as its own error instead of being polled until the timeout.
  browser_.OverrideHttpResponse("/json/list", 200, "not json");
  Status status = Wait();
  EXPECT_TRUE(status.IsError());
  EXPECT_NE(status.message(), "unknown error: unable to discover open pages");
}

// Records which clients it was connected to.
class RecordingListener : public DevToolsEventListener {
 public:
  // The flag is what SubscribesToBrowser reports; the test below uses one listener of each sort to
  // see which one is connected.
  explicit RecordingListener(bool browser_wide) : browser_wide_(browser_wide) {}
  Status OnConnected(DevToolsClient* /*client*/) override {
    ++connections;
    return Status(kOk);
  }
  bool SubscribesToBrowser() override { return browser_wide_; }
  int connections = 0;

 private:
  bool browser_wide_;
};

// Without trace categories the client is made but sends no command. With them it connects, and
// only the listener that subscribes to the browser hears of it.
TEST_F(DevToolsWaitTest, TheBrowserWideClientConnectsAtOnceOnlyForTracing) {
  std::vector<std::unique_ptr<DevToolsEventListener>> listeners;
  listeners.push_back(std::make_unique<RecordingListener>(true));
  listeners.push_back(std::make_unique<RecordingListener>(false));
  PerfLoggingPrefs prefs;
  std::unique_ptr<DevToolsClient> client;
  ASSERT_TRUE(
      CreateBrowserWideDevToolsClient(endpoint(), prefs, network_.socket_factory(), listeners, "", &client).IsOk());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->GetId(), "browser");
  EXPECT_THAT(browser_.command_log(), IsEmpty());

  prefs.trace_categories = "devtools";
  ASSERT_TRUE(
      CreateBrowserWideDevToolsClient(endpoint(), prefs, network_.socket_factory(), listeners, "", &client).IsOk());
  // The count covers both calls, so 1 also shows that the first call connected no listener.
  EXPECT_EQ(static_cast<RecordingListener*>(listeners[0].get())->connections, 1);
  EXPECT_EQ(static_cast<RecordingListener*>(listeners[1].get())->connections, 0);
}

TEST_F(DevToolsWaitTest, AFailedBrowserWideConnectionStillHandsOutTheClient) {
  PerfLoggingPrefs prefs;
  prefs.trace_categories = "devtools";
  std::unique_ptr<DevToolsClient> client;
  // Nothing listens at the port of a closed browser.
  const DevToolsEndpoint closed(NetAddress("127.0.0.1", 1));
  Status status = CreateBrowserWideDevToolsClient(closed, prefs, network_.socket_factory(), {}, "", &client);
  EXPECT_TRUE(status.IsError());
  // Unlike the wait for a page, which hands out nothing on failure, this call sets the client even
  // when it returns an error.
  EXPECT_TRUE(client);
}

}  // namespace
