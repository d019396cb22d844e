/*
 * Starts a headless browser, puts a DevTools HTTP client on its local port and turns its first
 * page target into a connected web view. Start must succeed before a page is opened, because
 * OpenPageClient asks that HTTP client for the targets and OpenPage builds on the result. Navigate
 * uses none of this state.
 */
#include "tests/support/browser_page.h"

#include <set>

#include "ostrel/base/time.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/halvex/web_view_info.h"
#include "velmoradriver/net/net_util.h"
#include "velmoradriver/net/timeout.h"

BrowserPage::BrowserPage() = default;

BrowserPage::~BrowserPage() = default;

testing::AssertionResult BrowserPage::Start() {
  testing::AssertionResult started = browser_.Start();
  if (!started) {
    return started;
  }
  // Made only now because the endpoint needs the started browser's port; until then http_client_
  // is null.
  http_client_ = std::make_unique<DevToolsHttpClient>(DevToolsEndpoint(NetAddress("127.0.0.1", browser_.port())),
                                                      network_.url_loader_factory(), network_.socket_factory(), nullptr,
                                                      std::set<WebViewType>(), "normal");
  Status status = http_client_->Init(ostrel::TimeDelta::FromSeconds(30));
  if (status.IsError()) {
    return testing::AssertionFailure() << status.message();
  }
  return testing::AssertionSuccess();
}

std::unique_ptr<DevToolsClient> BrowserPage::OpenPageClient() {
  WebViewInfoList views;
  Status status = http_client_->GetWebViewInfoList(&views);
  EXPECT_TRUE(status.IsOk()) << status.message();
  for (size_t i = 0; i < views.GetSize(); ++i) {
    if (views.Get(i).type == WebViewType::kPage) return http_client_->CreateClient(views.Get(i).id);
  }
  ADD_FAILURE() << "no page target";
  return nullptr;
}

std::unique_ptr<WebViewImpl> BrowserPage::OpenPage(const PageViewOptions& options) {
  std::unique_ptr<DevToolsClient> client = OpenPageClient();
  if (!client) return nullptr;
  if (options.listener) {
    client->AddListener(options.listener);
  }
  // Copied while the client is still held here, as the next statement hands it over to the view.
  const std::string id = client->GetId();
  auto view = std::make_unique<WebViewImpl>(id, options.w3c, nullptr, http_client_->GetBrowserInfo(), std::move(client),
                                            nullptr, options.page_load_strategy);
  // A failed connection is recorded as a test failure, but the view is still returned; null means
  // only that no client was obtained.
  Status status = view->ConnectIfNecessary();
  EXPECT_TRUE(status.IsOk()) << status.message();
  return view;
}

Status BrowserPage::Navigate(WebView* view, const std::string& url, const Timeout& timeout) {
  Status status = view->Load(url, &timeout);
  if (status.IsError()) return status;
  return view->WaitForPendingNavigations("", timeout, true);
}
