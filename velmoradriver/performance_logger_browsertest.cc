/*
 * Checks the performance logger against a real browser, with pages from a local test server. The
 * logger is attached as listener to a page's web view and, for traces, also to a browser-wide
 * client, and its entries are read back from the session log. In both tests the logger is declared
 * before the clients that point to it, so it is destroyed after them.
 */
#include <memory>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/performance_logger.h"
#include "velmoradriver/session.h"

namespace {

class PerformanceLoggerBrowserTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(page_.Start()); }

  void Navigate(WebView* view) {
    Status status = BrowserPage::Navigate(view, pages_.Url("/page"), Timeout(ostrel::TimeDelta::FromSeconds(30)));
    ASSERT_TRUE(status.IsOk()) << status.message();
  }

  // "webview method" of every entry in the log.
  std::set<std::string> TakeEntries() {
    // A set, because the tests ask whether a kind of event was logged at all, not how often or in
    // what order.
    std::set<std::string> entries;
    std::unique_ptr<ostrel::ListValue> list = log_.GetAndClearEntries();
    for (const ostrel::Value& entry : *list) {
      std::string text;
      entry.GetDict().GetString("message", &text);
      std::unique_ptr<ostrel::Value> message = ostrel::JsonReader::Read(text);
      std::string webview;
      std::string method;
      if (message && message->is_dict()) {
        message->GetDict().GetString("webview", &webview);
        message->GetDict().GetString("message.method", &method);
      }
      entries.insert(webview + " " + method);
    }
    return entries;
  }

  TestPageServer pages_{{{"/page", "<html><body>page</body></html>"}}};
  BrowserPage page_;
  SessionLog log_{"performance", LogLevel::kAll};
  Session session_{"session", "host"};
};

TEST_F(PerformanceLoggerBrowserTest, NavigationEventsReachTheLog) {
  PerformanceLogger logger(&log_, &session_, PerfLoggingPrefs(), false);
  std::unique_ptr<WebViewImpl> view = page_.OpenPage({.listener = &logger});
  ASSERT_TRUE(view);
  Navigate(view.get());
  const std::set<std::string> entries = TakeEntries();
  // The order in which these events arrive does not matter to the check.
  for (const char* method : {"Page.frameNavigated", "Network.requestWillBeSent", "Network.responseReceived"}) {
    EXPECT_TRUE(entries.contains(view->GetId() + " " + method)) << method;
  }
}

TEST_F(PerformanceLoggerBrowserTest, TraceEventsAreWrittenBeforeTheNextNavigation) {
  PerfLoggingPrefs prefs;
  // The blank after the comma is trimmed before the categories are sent.
  prefs.trace_categories = "devtools.timeline, blink";
  PerformanceLogger logger(&log_, &session_, prefs, false);
  DevToolsClientImpl browser_client(page_.network().socket_factory(), page_.browser().browser_websocket_url(),
                                    "browser");
  // The listener must be added before connecting, since the trace starts in the logger's
  // OnConnected. The id "browser" given above is what makes the logger treat this client as the
  // browser-wide one.
  browser_client.AddListener(&logger);
  Status status = browser_client.ConnectIfNecessary();
  ASSERT_TRUE(status.IsOk()) << status.message();

  std::unique_ptr<WebViewImpl> view = page_.OpenPage({.listener = &logger});
  ASSERT_TRUE(view);
  Navigate(view.get());
  // The Navigate helper drives the view directly and does not call BeforeCommand, so the trace of
  // that page is still unread. This call stands for the next Navigate command and writes the trace
  // to the log.
  status = logger.BeforeCommand("Navigate");
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_TRUE(TakeEntries().contains("browser Tracing.dataCollected"));
}

}  // namespace
