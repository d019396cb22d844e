#ifndef TESTS_SUPPORT_BROWSER_PAGE_H_
#define TESTS_SUPPORT_BROWSER_PAGE_H_

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/status.h"

class BrowserInfo;
class DevToolsClient;
class DevToolsEventListener;
class Timeout;

// How BrowserPage::OpenPage makes its view.
struct PageViewOptions {
  // Added to the page's client before the view connects, so that it sees the
  // connection.
  DevToolsEventListener* listener = nullptr;
  // False for a view of the legacy dialect.
  bool w3c = true;
  std::string page_load_strategy = "normal";
};

// A started headless browser with the driver's DevTools HTTP client on it, and
// connected web views of its first page, for the tests labelled "browser".
class BrowserPage {
 public:
  BrowserPage();
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;
  ~BrowserPage();

  // Starts the browser and reads its version and targets.
  testing::AssertionResult Start();

  // A client of the first page, not yet connected.
  std::unique_ptr<DevToolsClient> OpenPageClient();

  // A connected view of the first page.
  std::unique_ptr<WebViewImpl> OpenPage(const PageViewOptions& options = PageViewOptions());

  // Navigates as a session does: the navigation, then the wait for it.
  static Status Navigate(WebView* view, const std::string& url, const Timeout& timeout);

  const BrowserInfo* browser_info() const { return http_client_->GetBrowserInfo(); }
  const HeadlessBrowser& browser() const { return browser_; }
  const TestDriverNetwork& network() const { return network_; }

 private:
  TestDriverNetwork network_;
  HeadlessBrowser browser_;
  std::unique_ptr<DevToolsHttpClient> http_client_;
};

#endif  // TESTS_SUPPORT_BROWSER_PAGE_H_
