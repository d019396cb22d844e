/*
 * Runs dialogs, console logging, device metrics and geolocation against a browser page and checks
 * the effect through the page's own scripts or the listeners' state. The fixture starts the
 * browser and opens a client for one page. Tests create their listeners before calling
 * ConnectIfNecessary, so that these see the connection and the events after it. Evaluate then runs
 * a script and returns its value, while WaitFor processes events until a condition on some
 * listener holds.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/console_logger.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/geolocation_override_manager.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/timeout.h"

namespace {

// Limits a single WaitFor call, so a condition that is never met fails the test instead of hanging
// it.
constexpr ostrel::TimeDelta kEventWait = ostrel::TimeDelta::FromSeconds(10);

// Counts the page's load events.
class LoadCounter : public DevToolsEventListener {
 public:
  Status OnEvent(DevToolsClient* /*client*/, const std::string& method,
                 const ostrel::DictionaryValue& /*params*/) override {
    // The comparison adds 1 for a load event and 0 for other events.
    loads_ += method == "Page.loadEventFired";
    return Status(kOk);
  }
  int loads() const { return loads_; }

 private:
  int loads_ = 0;
};

class PageOverridesBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(browser_page_.Start());
    page_ = browser_page_.OpenPageClient();
    // A fatal failure in SetUp makes gtest skip the test body, so tests can use page_ without a
    // null check.
    ASSERT_TRUE(page_);
    page_->AddListener(&load_counter_);
  }

  // The page's value of `expression`, awaited when it is a promise.
  std::unique_ptr<ostrel::Value> Evaluate(const std::string& expression) {
    ostrel::DictionaryValue params;
    params.SetString("expression", expression);
    // Asks for the value itself as JSON; objects would otherwise come back as remote handles
    // without a usable value.
    params.SetBoolean("returnByValue", true);
    params.SetBoolean("awaitPromise", true);
    std::unique_ptr<ostrel::DictionaryValue> result;
    Status status = page_->SendCommandAndGetResult("Runtime.evaluate", params, &result);
    EXPECT_TRUE(status.IsOk()) << status.message();
    ostrel::Value* value = nullptr;
    // An expression that yields undefined has no "result.value". The failure is recorded and an
    // empty value returned, so callers can dereference the pointer either way.
    if (!result || !result->Get("result.value", &value)) {
      ADD_FAILURE() << "no value for " << expression;
      return std::make_unique<ostrel::Value>();
    }
    // The found value belongs to `result`, which is destroyed on return, so the caller gets a
    // copy.
    return value->Clone();
  }

  Status Navigate(const std::string& url) {
    // Page events are reported only once the domain is enabled; without them the load count would
    // not move and the wait would time out.
    Status status = page_->SendCommand("Page.enable", ostrel::DictionaryValue());
    if (status.IsError()) {
      return status;
    }
    // Read before the command is sent, because the load event may be handled while its answer is
    // awaited. With one earlier load, the wait ends at a count of 2, even if that was reached
    // before waiting began.
    const int loads_before = load_counter_.loads();
    ostrel::DictionaryValue params;
    params.SetString("url", url);
    status = page_->SendCommand("Page.navigate", params);
    return status.IsError() ? status : WaitFor([&] { return load_counter_.loads() > loads_before; });
  }

  // Processes the page's events until `condition` holds.
  Status WaitFor(std::function<bool()> condition) {
    DevToolsClient::EventLoopCondition check = [condition](bool* is_condition_met) {
      *is_condition_met = condition();
      return Status(kOk);
    };
    return page_->HandleEventsUntil(check, Timeout(kEventWait));
  }

  // Members are destroyed in reverse order, so the browser outlasts the client that talks to it.
  BrowserPage browser_page_;
  // Declared before the client, which must not outlive its listeners.
  LoadCounter load_counter_;
  std::unique_ptr<DevToolsClient> page_;
};

TEST_F(PageOverridesBrowserTest, AnAlertIsSeenAndAccepted) {
  JavaScriptDialogManager dialogs(page_.get());
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  // The timer lets this command be answered before the alert opens; a direct alert() would block
  // the script and hold back the answer. The trailing 1 gives the script a plain value.
  Evaluate("setTimeout(() => alert('hello from the page'), 0); 1");
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDialogOpen(); }).IsOk());

  std::string message, type;
  ASSERT_TRUE(dialogs.GetDialogMessage(&message).IsOk());
  ASSERT_TRUE(dialogs.GetTypeOfDialog(&type).IsOk());
  EXPECT_EQ("hello from the page", message);
  EXPECT_EQ("alert", type);
  ASSERT_TRUE(dialogs.HandleDialog(true, nullptr).IsOk());
  EXPECT_FALSE(dialogs.IsDialogOpen());
  // The page runs scripts again once the alert is gone.
  EXPECT_EQ(ostrel::Value(7), *Evaluate("3 + 4"));
}

TEST_F(PageOverridesBrowserTest, ConsoleOutputAndUncaughtExceptionsReachTheBrowserLog) {
  SessionLog log("browser", LogLevel::kAll);
  ConsoleLogger logger(&log);
  page_->AddListener(&logger);
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  // Thrown from a timer, the error is uncaught in the page and does not become the result of this
  // command. It also comes after the console call, which fixes the order of the two entries.
  Evaluate("console.log('greeting', 42); setTimeout(() => { throw new Error('boom'); }, 0); 1");

  // Collects across checks: reading the log empties it, and the two entries may arrive in separate
  // batches.
  std::vector<std::string> entries;
  ASSERT_TRUE(WaitFor([&] {
                std::unique_ptr<ostrel::ListValue> batch = log.GetAndClearEntries();
                for (const ostrel::Value& entry : *batch) {
                  std::string level, source, text;
                  entry.GetDict().GetString("level", &level);
                  entry.GetDict().GetString("source", &source);
                  entry.GetDict().GetString("message", &text);
                  entries.push_back(level + " " + source + " " + text);
                }
                return entries.size() >= 2;
              }).IsOk());
  ASSERT_EQ(2u, entries.size());
  // The prefix "INFO console-api" is 16 characters long, and "SEVERE javascript" below is 17.
  EXPECT_EQ("INFO console-api", entries[0].substr(0, 16)) << entries[0];
  EXPECT_NE(std::string::npos, entries[0].find(" \"greeting\" 42")) << entries[0];
  EXPECT_EQ("SEVERE javascript", entries[1].substr(0, 17)) << entries[1];
  EXPECT_NE(std::string::npos, entries[1].find("Uncaught Error: boom")) << entries[1];
}

TEST_F(PageOverridesBrowserTest, DeviceMetricsShowInTheWindowSize) {
  const DeviceMetrics metrics(412, 732, 1, false, false);
  // No explicit restore is needed, as the manager sends the metrics when the client connects. It
  // points at `metrics`, which is therefore declared first.
  MobileEmulationOverrideManager emulation(page_.get(), &metrics);
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  EXPECT_EQ(ostrel::Value(412), *Evaluate("window.innerWidth"));
}

TEST_F(PageOverridesBrowserTest, TheGeolocationOverrideIsReadBackByThePage) {
  // Permissions are granted on the browser's own connection, not the page's. Without the grant,
  // the position request would wait for a prompt that nobody answers.
  DevToolsClientImpl browser_client(browser_page_.network().socket_factory(),
                                    browser_page_.browser().browser_websocket_url(), "browser");
  ASSERT_TRUE(browser_client.ConnectIfNecessary().IsOk());
  ostrel::DictionaryValue grant;
  auto permissions = std::make_unique<ostrel::ListValue>();
  permissions->AppendString("geolocation");
  // With no origin given, the grant covers all origins, so it can be made before the server's
  // address is known.
  grant.Set("permissions", std::move(permissions));
  ASSERT_TRUE(browser_client.SendCommand("Browser.grantPermissions", grant).IsOk());

  GeolocationOverrideManager geolocation(page_.get());
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  // Set before the navigation on purpose: the override has to reach the newly loaded document,
  // too.
  ASSERT_TRUE(geolocation.OverrideGeolocation({48.5, -2.25, 10}).IsOk());
  // 127.0.0.1 is a secure origin, which geolocation needs.
  TestPageServer server{{{"/", "<!DOCTYPE html><title>page</title>"}}};
  ASSERT_TRUE(Navigate(server.Url("/")).IsOk());
  // Evaluate awaits the promise, so the callback's text is the result. Both 48.5 and -2.25 are
  // exact in binary, so they print without rounding digits.
  EXPECT_EQ("48.5,-2.25", Evaluate(R"(new Promise((ok, fail) =>
      navigator.geolocation.getCurrentPosition(p => ok(p.coords.latitude + ',' + p.coords.longitude),
                                               e => fail(e.message))))")
                              ->GetString());
}

}  // namespace
