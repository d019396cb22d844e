/*
 * Checks the HTTP client against a fake browser whose targets, HTTP answers and command replies
 * each test sets up itself. Version, list, activate and close requests go over HTTP, while clients
 * made by CreateClient connect to a target and leave their commands in the fake's log. The last
 * two tests cover what a failed connect sets off: the client looks for DevTools frontends among
 * the listed targets and closes them, or refuses to.
 */
#include "velmoradriver/halvex/devtools_http_client.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/test_driver_network.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/net/net_util.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class DevToolsHttpClientTest : public testing::Test {
 protected:
  // The client takes the browser's port and the network's factories while it is being constructed,
  // so network_ and browser_ must stay declared before client_. Passing kWebView is what makes a
  // webview target count as a window in the listing test.
  DevToolsHttpClientTest()
      : client_(DevToolsEndpoint(NetAddress("127.0.0.1", browser_.port())), network_.url_loader_factory(),
                network_.socket_factory(), nullptr, {WebViewType::kWebView}, "normal",
                {ostrel::TimeDelta::FromMilliseconds(1), ostrel::TimeDelta::FromMilliseconds(50)}) {}

  TestDriverNetwork network_;
  FakeDevToolsBrowser browser_;
  DevToolsHttpClient client_;
};

TEST_F(DevToolsHttpClientTest, InitReadsTheVersionAndRemembersTheEndpoint) {
  // The constructor does not contact the browser, so each test that needs the version has to call
  // Init itself.
  ASSERT_TRUE(client_.Init(ostrel::TimeDelta::FromSeconds(5)).IsOk());
  const BrowserInfo* info = client_.GetBrowserInfo();
  EXPECT_EQ(info->browser_name, "halvex");
  EXPECT_EQ(info->major_version, 120);
  EXPECT_EQ(info->build_number, 6099);
  EXPECT_EQ(info->websocket_url, "ws://127.0.0.1:" + std::to_string(browser_.port()) + "/devtools/browser/fake");
  EXPECT_EQ(info->endpoint.GetListUrl(), browser_.http_url() + "/json/list");
  EXPECT_EQ(client_.GetDeviceMetrics(), nullptr);
}

TEST_F(DevToolsHttpClientTest, InitGivesUpWhenTheVersionIsNotServedInTime) {
  // An error status is not final for Init: it asks again until the time is up, which is why at
  // least two requests are expected within 300 ms.
  browser_.OverrideHttpResponse("/json/version", 500, "starting");
  EXPECT_EQ(client_.Init(ostrel::TimeDelta::FromMilliseconds(300)).code(), kBrowserNotReachable);
  EXPECT_GE(browser_.http_paths().size(), 2u);

  DevToolsHttpClient invalid(DevToolsEndpoint(), network_.url_loader_factory(), network_.socket_factory(), nullptr, {},
                             "normal");
  // A default endpoint and a zero timeout must end in the same error code, not in a crash or an
  // endless wait.
  EXPECT_EQ(invalid.Init(ostrel::TimeDelta()).code(), kBrowserNotReachable);
}

TEST_F(DevToolsHttpClientTest, ListsTargetsAndDecidesWhichAreWindows) {
  browser_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
  browser_.AddTarget({"ui-1", "browser_ui", "halvex://tab-strip/"});
  browser_.AddTarget({"other-1", "other", "halvex://print/"});
  browser_.AddTarget({"other-2", "other", "halvex://settings/"});
  browser_.AddTarget({"web-1", "webview", "http://127.0.0.1/"});
  browser_.AddTarget({"worker-1", "service_worker", "http://127.0.0.1/sw.js"});

  // Six targets were added and five are expected: the service worker is skipped without failing
  // the call, while the others are listed whether or not they are windows.
  WebViewInfoList views;
  ASSERT_TRUE(client_.GetWebViewInfoList(&views).IsOk());

  // Being listed and being a window are separate decisions. Of the two targets of type other, the
  // print page counts and the settings page does not; browser_ui is listed but is no window.
  std::vector<std::string> windows;
  for (size_t i = 0; i < views.GetSize(); ++i) {
    if (client_.IsBrowserWindow(views.Get(i))) windows.push_back(views.Get(i).id);
  }
  EXPECT_EQ(views.GetSize(), 5u);
  EXPECT_THAT(windows, ElementsAre("page-1", "other-1", "web-1"));
  EXPECT_EQ(views.GetForId("page-1")->debugger_url,
            "ws://127.0.0.1:" + std::to_string(browser_.port()) + "/devtools/page/page-1");

  // The body is a valid empty list, so the error can come only from the 404 status.
  browser_.OverrideHttpResponse("/json/list", 404, "[]");
  EXPECT_EQ(client_.GetWebViewInfoList(&views).code(), kBrowserNotReachable);
}

TEST_F(DevToolsHttpClientTest, ClosesAndActivatesTargets) {
  browser_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
  browser_.AddTarget({"page-2", "page", "http://127.0.0.1/"});

  // Activating comes first, while page-2 still exists; the same call after the close has to fail.
  ASSERT_TRUE(client_.ActivateWebView("page-2").IsOk());
  ASSERT_TRUE(client_.CloseWebView("page-2").IsOk());
  ASSERT_EQ(browser_.targets().size(), 1u);
  EXPECT_EQ(browser_.targets()[0].id, "page-1");
  EXPECT_EQ(client_.ActivateWebView("page-2").message(), "unknown error: cannot activate web view");
  // A close the browser does not answer (it has gone) counts as done.
  EXPECT_TRUE(client_.CloseWebView("page-2").IsOk());

  // A target that stays listed is not closed.
  browser_.OverrideHttpResponse("/json/close/page-1", 200, "Target is closing");
  EXPECT_EQ(client_.CloseWebView("page-1").message(), "unknown error: failed to close window in 20 seconds");
}

TEST_F(DevToolsHttpClientTest, ClientsConnectToTheTargetAndRunCommands) {
  browser_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
  // The script answers each command with its own method name, so the result shows which command
  // was answered.
  browser_.SetScript([](const FakeDevToolsBrowser::Command& command) {
    ostrel::DictionaryValue result;
    result.SetString("method", command.method);
    return std::vector<std::string>{FakeDevToolsBrowser::Result(command, result)};
  });
  std::unique_ptr<DevToolsClient> client = client_.CreateClient("page-1");
  EXPECT_EQ(client->GetId(), "page-1");
  ASSERT_TRUE(client->ConnectIfNecessary().IsOk());

  std::unique_ptr<ostrel::DictionaryValue> result;
  ASSERT_TRUE(client->SendCommandAndGetResult("Runtime.evaluate", ostrel::DictionaryValue(), &result).IsOk());
  std::string method;
  EXPECT_TRUE(result->GetString("method", &method));
  EXPECT_EQ(method, "Runtime.evaluate");
  // Connecting sends the first two commands, a script registration and an evaluation. The second
  // Runtime.evaluate is the one this test sends.
  EXPECT_THAT(browser_.command_log(), ElementsAre("page-1:Page.addScriptToEvaluateOnNewDocument",
                                                  "page-1:Runtime.evaluate", "page-1:Runtime.evaluate"));
}

TEST_F(DevToolsHttpClientTest, AFailedConnectClosesTheFrontendsOfTheTarget) {
  // The target is not there to connect to, so the frontend closer runs: it
  // closes both kinds of frontend, then finds the target gone.
  browser_.AddTarget({"frontend-page", "page", "devtools://devtools/inspector.html"});
  // This frontend is closed through a DevTools connection, so it leaves commands in the log. The
  // one of type page is closed without any.
  browser_.AddTarget({"frontend-other", "other", "devtools://devtools/undocked.html"});
  browser_.AddTarget({"page-2", "page", "http://127.0.0.1/"});
  // No target has this id. Creating the client still succeeds, and the error appears at connect.
  std::unique_ptr<DevToolsClient> client = client_.CreateClient("page-1");

  EXPECT_EQ(client->ConnectIfNecessary().message(), "no such window: window was already closed");

  // The ordinary page must survive, as it is not a frontend.
  ASSERT_EQ(browser_.targets().size(), 1u);
  EXPECT_EQ(browser_.targets()[0].id, "page-2");
  // The frontend of type other was connected to before it was closed. The
  // set-up's evaluation goes out without waiting, so the close may overtake it.
  ASSERT_FALSE(browser_.command_log().empty());
  // Only the first entry has a fixed place; the loop below checks just the prefix of the rest,
  // since their number may vary.
  EXPECT_EQ(browser_.command_log()[0], "frontend-other:Page.addScriptToEvaluateOnNewDocument");
  for (const std::string& command : browser_.command_log()) EXPECT_THAT(command, StartsWith("frontend-other:"));
}

TEST_F(DevToolsHttpClientTest, AFrontendOfAnotherTypeStopsTheClosingBeforeItStarts) {
  browser_.AddTarget({"frontend-page", "page", "devtools://devtools/inspector.html"});
  browser_.AddTarget({"frontend-worker", "worker", "devtools://devtools/worker.html"});
  std::unique_ptr<DevToolsClient> client = client_.CreateClient("page-1");

  // The page frontend could have been closed, yet both targets remain. The types are therefore
  // checked for the whole list before the first close.
  EXPECT_EQ(client->ConnectIfNecessary().message(), "unknown error: unknown type of DevTools frontend");
  EXPECT_EQ(browser_.targets().size(), 2u);
}

}  // namespace
