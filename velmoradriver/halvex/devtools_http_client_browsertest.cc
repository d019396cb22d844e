/*
 * Runs the HTTP client against a started headless browser, from reading its version to closing a
 * page. Each test gets its own browser, and SetUp finishes Init before the test body runs. The
 * tests find a page by listing targets over HTTP, then send commands over a WebSocket, either to
 * that page or to the browser itself.
 */
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/net/net_util.h"

namespace {

class DevToolsHttpClientBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(browser_.Start());
    // Built here and not as a direct member, because the endpoint needs the port of the browser
    // started above.
    client_ = std::make_unique<DevToolsHttpClient>(DevToolsEndpoint(NetAddress("127.0.0.1", browser_.port())),
                                                   network_.url_loader_factory(), network_.socket_factory(), nullptr,
                                                   std::set<WebViewType>(), "normal");
    ASSERT_TRUE(client_->Init(ostrel::TimeDelta::FromSeconds(30)).IsOk());
  }

  // The id of the first page target.
  std::string FirstPageId() {
    // The checks are EXPECT because ASSERT returns from a void function and would not compile
    // here. An empty string means no page was found.
    WebViewInfoList views;
    EXPECT_TRUE(client_->GetWebViewInfoList(&views).IsOk());
    for (size_t i = 0; i < views.GetSize(); ++i) {
      if (views.Get(i).type == WebViewType::kPage) return views.Get(i).id;
    }
    return std::string();
  }

  TestDriverNetwork network_;
  HeadlessBrowser browser_;
  std::unique_ptr<DevToolsHttpClient> client_;
};

TEST_F(DevToolsHttpClientBrowserTest, ReadsTheVersionAndTheTargetList) {
  const BrowserInfo* info = client_->GetBrowserInfo();
  EXPECT_EQ(info->browser_name, "halvex");
  EXPECT_EQ(info->browser_version, browser_.version());
  EXPECT_GT(info->major_version, 0);
  EXPECT_EQ(info->websocket_url, browser_.browser_websocket_url());
  // Targets of types we do not drive are left out rather than failing it.
  EXPECT_FALSE(FirstPageId().empty());
}

TEST_F(DevToolsHttpClientBrowserTest, AClientEvaluatesInThePage) {
  std::unique_ptr<DevToolsClient> page = client_->CreateClient(FirstPageId());
  ASSERT_TRUE(page->ConnectIfNecessary().IsOk());
  ostrel::DictionaryValue params;
  params.SetString("expression", "6*7");
  std::unique_ptr<ostrel::DictionaryValue> result;
  ASSERT_TRUE(page->SendCommandAndGetResult("Runtime.evaluate", params, &result).IsOk());
  int value = 0;
  EXPECT_TRUE(result->GetInteger("result.value", &value));
  EXPECT_EQ(value, 42);
}

TEST_F(DevToolsHttpClientBrowserTest, ClosesASecondPage) {
  // Target.createTarget goes over the browser's own socket, not over that of a page.
  DevToolsClientImpl browser_client(network_.socket_factory(), browser_.browser_websocket_url(), "browser");
  ASSERT_TRUE(browser_client.ConnectIfNecessary().IsOk());
  ostrel::DictionaryValue params;
  params.SetString("url", "about:blank");
  std::unique_ptr<ostrel::DictionaryValue> result;
  ASSERT_TRUE(browser_client.SendCommandAndGetResult("Target.createTarget", params, &result).IsOk());
  std::string second;
  ASSERT_TRUE(result->GetString("targetId", &second));

  WebViewInfoList views;
  ASSERT_TRUE(client_->GetWebViewInfoList(&views).IsOk());
  // Without this check, the id missing from the later list would prove nothing about the close.
  ASSERT_NE(views.GetForId(second), nullptr);
  ASSERT_TRUE(client_->CloseWebView(second).IsOk());
  // The same list object is filled again, so the null below also needs the call to drop the old
  // entries.
  ASSERT_TRUE(client_->GetWebViewInfoList(&views).IsOk());
  EXPECT_EQ(views.GetForId(second), nullptr);
  EXPECT_FALSE(FirstPageId().empty());
}

}  // namespace
