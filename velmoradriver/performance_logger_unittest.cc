/*
 * Tests the performance logger with fake DevTools clients that record the commands sent, return
 * prepared responses and deliver events on request. The fixture joins one logger to a log, a page
 * client and a browser-wide client; connecting a client triggers the logger's OnConnected, and
 * delivering an event triggers its OnEvent. Tests then compare the sent commands and the entries
 * taken from the log. MakeLogger replaces all of these at once, so a test can change the
 * preferences or run several cases from a fresh start.
 */
#include "velmoradriver/performance_logger.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/session.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An owner that reports itself as a service worker, which is all the logger looks at when it
// decides whether to leave out "Page.enable".
class ServiceWorkerStub : public StubWebView {
 public:
  ServiceWorkerStub() : StubWebView("worker") {}
  bool IsServiceWorker() const override { return true; }
};

// Lists one service-worker view, which it makes on the first refresh, as the
// browser does for a target that has just attached.
class ServiceWorkerBrowser : public StubBrowser {
 public:
  ServiceWorkerBrowser(DevToolsEventListener* listener) : listener_(listener) {}

  Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool w3c) override {
    // Later refreshes keep the first view, so the pointer returned by worker_client() stays valid.
    if (!worker_) {
      auto client = std::make_unique<FakeDevToolsClient>("worker");
      client_ = client.get();
      // The listener has to be in place before the view connects, or the logger would not hear of
      // the connection and would enable nothing on the worker.
      client_->AddListener(listener_);
      worker_ = std::make_unique<WebViewImpl>("worker", w3c, nullptr, &info_, std::move(client));
    }
    *web_view_ids = {"worker"};
    return Status(kOk);
  }
  Status GetWebViewById(const std::string& id, WebView** web_view) override {
    // Fails before the first refresh too, so the logger has to call GetWebViewIds first.
    if (!worker_ || id != "worker") {
      return Status(kUnknownError, "web view not found");
    }
    *web_view = worker_.get();
    return Status(kOk);
  }

  FakeDevToolsClient* worker_client() const { return client_; }

 private:
  DevToolsEventListener* listener_;
  BrowserInfo info_;
  // Not owned: the client was moved into worker_ and lives as long as that view does. Null until
  // the first refresh.
  FakeDevToolsClient* client_ = nullptr;
  std::unique_ptr<WebViewImpl> worker_;
};

class PerformanceLoggerTest : public testing::Test {
 protected:
  // A new logger over a new log, listening to new clients.
  void MakeLogger(const PerfLoggingPrefs& prefs, bool enable_service_workers = false) {
    // The old logger goes first, because it holds a plain pointer to the log that is replaced
    // next.
    logger_.reset();
    log_ = std::make_unique<SessionLog>("performance", LogLevel::kAll);
    page_client_ = std::make_unique<FakeDevToolsClient>("page-1");
    browser_client_ = std::make_unique<FakeDevToolsClient>("browser");
    logger_ = std::make_unique<PerformanceLogger>(log_.get(), &session_, prefs, enable_service_workers);
    page_client_->AddListener(logger_.get());
    browser_client_->AddListener(logger_.get());
  }

  void SetUp() override { MakeLogger(PerfLoggingPrefs()); }

  // A logger whose browser-wide client has connected and started tracing.
  void StartTracing() {
    PerfLoggingPrefs prefs;
    prefs.trace_categories = "cat";
    MakeLogger(prefs);
    ASSERT_TRUE(browser_client_->Connect().IsOk());
    // Drops the first "Tracing.start", so that tests see just the commands sent after the setup.
    browser_client_->ClearSentCommands();
  }

  // The trace that the browser sends once tracing ends.
  void QueueTrace() {
    // The data must be queued before the completion event, which ends the drain's wait. Queued
    // events are handled during that wait, not here.
    browser_client_->QueueEvent("Tracing.dataCollected", ParseDict(R"({"value": [{"name": "e1"}]})"));
    browser_client_->QueueEvent("Tracing.tracingComplete", ostrel::DictionaryValue());
  }

  // The "level message" of each entry taken out of the log.
  std::vector<std::string> TakeEntries() {
    std::vector<std::string> entries;
    std::unique_ptr<ostrel::ListValue> list = log_->GetAndClearEntries();
    for (const ostrel::Value& entry : *list) {
      std::string level;
      std::string message;
      entry.GetDict().GetString("level", &level);
      entry.GetDict().GetString("message", &message);
      entries.push_back(level + " " + message);
    }
    return entries;
  }

  // Returns the params of the command at this index, counted from the first one sent or from the
  // last clearing, as JSON text.
  std::string ParamsJson(const FakeDevToolsClient& client, size_t command) const {
    std::string json;
    ostrel::JsonWriter::Write(*client.sent_commands().at(command).params, &json);
    return json;
  }

  // Members are destroyed in reverse order, so logger_ goes before the log and the session it
  // points to.
  Session session_{"session", "host"};
  std::unique_ptr<SessionLog> log_;
  std::unique_ptr<FakeDevToolsClient> page_client_;
  std::unique_ptr<FakeDevToolsClient> browser_client_;
  std::unique_ptr<PerformanceLogger> logger_;
};

TEST_F(PerformanceLoggerTest, PreferencesDecideTheDomainsEnabled) {
  ServiceWorkerStub worker;
  struct Case {
    InspectorDomainStatus network;
    InspectorDomainStatus page;
    bool service_worker;
    std::vector<std::string> methods;
  } cases[] = {
      {kDefaultEnabled, kDefaultEnabled, false, {"Network.enable", "Page.enable"}},
      {kDefaultEnabled, kDefaultEnabled, true, {"Network.enable"}},
      {kExplicitlyDisabled, kExplicitlyEnabled, false, {"Page.enable"}},
      {kExplicitlyDisabled, kExplicitlyDisabled, false, {}},
  };
  // A separate logger and client for each case keep the sent commands apart. The cases show that
  // the default counts as enabled, that a worker gets no "Page.enable", and that with both domains
  // disabled nothing is sent.
  for (const Case& c : cases) {
    PerfLoggingPrefs prefs;
    prefs.enable_network = c.network;
    prefs.enable_page = c.page;
    PerformanceLogger logger(log_.get(), &session_, prefs, false);
    FakeDevToolsClient client("page");
    client.SetOwner(c.service_worker ? &worker : nullptr);
    ASSERT_TRUE(logger.OnConnected(&client).IsOk());
    EXPECT_EQ(client.SentMethods(), c.methods);
  }
}

TEST_F(PerformanceLoggerTest, AFailedEnableStopsTheRest) {
  // The Network domain is enabled first, so its failure is what keeps "Page.enable" from being
  // sent. The same error code comes back from Connect.
  page_client_->AddResponse("Network.enable", Status(kDisconnected, "closed"));
  EXPECT_EQ(page_client_->Connect().code(), kDisconnected);
  EXPECT_THAT(page_client_->SentMethods(), ElementsAre("Network.enable"));
}

TEST_F(PerformanceLoggerTest, LogsOnlyTheNetworkAndPageEventsOfPages) {
  const ostrel::DictionaryValue params = ParseDict(R"({"frame": {"id": "f"}})");
  // Of the four events just this one is logged. The next has another domain, the third differs in
  // case, and the last comes from the browser client, where Page events are not picked up.
  ASSERT_TRUE(page_client_->DeliverEvent("Page.frameNavigated", params).IsOk());
  ASSERT_TRUE(page_client_->DeliverEvent("Runtime.consoleAPICalled", params).IsOk());
  ASSERT_TRUE(page_client_->DeliverEvent("page.lowercase", params).IsOk());
  ASSERT_TRUE(browser_client_->DeliverEvent("Page.frameNavigated", params).IsOk());
  EXPECT_THAT(TakeEntries(),
              ElementsAre(R"(INFO {"message":{"method":"Page.frameNavigated","params":{"frame":{"id":"f"}}},)"
                          R"("webview":"page-1"})"));
}

TEST_F(PerformanceLoggerTest, TracingStartsOnTheBrowserClientWithTheCategoriesGiven) {
  PerfLoggingPrefs prefs;
  // Blanks are trimmed and the blank middle piece is dropped, which leaves "a" and "b" in the
  // command below.
  prefs.trace_categories = " a, ,b ";
  prefs.buffer_usage_reporting_interval = 250;
  MakeLogger(prefs);
  ASSERT_TRUE(browser_client_->Connect().IsOk());
  EXPECT_THAT(browser_client_->SentMethods(), ElementsAre("Tracing.start"));
  EXPECT_EQ(ParamsJson(*browser_client_, 0),
            R"({"bufferUsageReportingInterval":250,)"
            R"("traceConfig":{"includedCategories":["a","b"],"recordingMode":"recordAsMuchAsPossible"}})");
  // A reconnection does not start a second trace.
  ASSERT_TRUE(browser_client_->Connect().IsOk());
  // The logger still has its trace marked as running, so the second OnConnected returns without
  // sending anything.
  EXPECT_EQ(browser_client_->sent_commands().size(), 1u);
}

TEST_F(PerformanceLoggerTest, WithoutCategoriesTheBrowserClientStartsNothing) {
  ASSERT_TRUE(browser_client_->Connect().IsOk());
  EXPECT_THAT(browser_client_->SentMethods(), IsEmpty());
  // No trace was started, so there is nothing to drain and the command goes ahead without an
  // error.
  EXPECT_TRUE(logger_->BeforeCommand("Navigate").IsOk());
  EXPECT_THAT(browser_client_->SentMethods(), IsEmpty());
}

TEST_F(PerformanceLoggerTest, CommandsThatDrainTheTraceBuffer) {
  struct Case {
    const char* command;
    bool last_read_found_entries;
    bool drains;
  } cases[] = {
      {"GetLog", false, true},  {"GetLog", true, false},       {"getlog", false, true},
      {"nAvIgAtE", true, true}, {"FindElement", false, false},
  };
  // "GetLog" drains only if the last read came back empty, "Navigate" drains in either case, and
  // another command does not drain even after an empty read. Upper and lower case make no
  // difference.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    StartTracing();
    // The client's last read found nothing left, or it found entries and
    // may find more.
    if (c.last_read_found_entries) {
      log_->AddEntry(LogLevel::kInfo, "waiting");
    }
    // This read decides what the log reports as emptied: with the waiting entry it found
    // something, without it nothing. It must come after StartTracing, which makes a new log.
    log_->GetAndClearEntries();
    QueueTrace();
    ASSERT_TRUE(logger_->BeforeCommand(c.command).IsOk());
    if (c.drains) {
      // A drain ends the trace and starts the next one at once, so tracing goes on after the
      // command.
      EXPECT_THAT(browser_client_->SentMethods(), ElementsAre("Tracing.end", "Tracing.start"));
      EXPECT_EQ(TakeEntries().back(),
                R"(INFO {"message":{"method":"Tracing.dataCollected","params":{"name":"e1"}},"webview":"browser"})");
    } else {
      EXPECT_THAT(browser_client_->SentMethods(), IsEmpty());
    }
  }
}

TEST_F(PerformanceLoggerTest, ADrainThatNeverCompletesKeepsTracing) {
  StartTracing();
  // No events are queued, so the completion event does not come and the wait ends in a timeout.
  EXPECT_EQ(logger_->BeforeCommand("Navigate").code(), kTimeout);
  // Still tracing, so the next navigation tries again.
  QueueTrace();
  ASSERT_TRUE(logger_->BeforeCommand("Navigate").IsOk());
  // The first attempt sent just "Tracing.end". The second sent it again, saw the completion event
  // and restarted the trace.
  EXPECT_THAT(browser_client_->SentMethods(), ElementsAre("Tracing.end", "Tracing.end", "Tracing.start"));
}

TEST_F(PerformanceLoggerTest, AFailedStartLeavesTracingOff) {
  PerfLoggingPrefs prefs;
  prefs.trace_categories = "cat";
  MakeLogger(prefs);
  // The prepared failure comes back from Connect, and the trace is not marked as running.
  browser_client_->AddResponse("Tracing.start", Status(kUnknownError, "busy"));
  EXPECT_EQ(browser_client_->Connect().message(), "unknown error: busy");
  EXPECT_TRUE(logger_->BeforeCommand("Navigate").IsOk());
  // The one command is the start that failed. The Navigate in between sent no "Tracing.end",
  // because there was no trace to end.
  EXPECT_THAT(browser_client_->SentMethods(), ElementsAre("Tracing.start"));
}

TEST_F(PerformanceLoggerTest, TraceDataMustBeAListOfDictionaries) {
  // Here "value" is a dictionary where a list is required. Trace data is parsed whether or not a
  // trace was started, so the client need not be connected.
  EXPECT_EQ(browser_client_->DeliverEvent("Tracing.dataCollected", ParseDict(R"({"value": {}})")).message(),
            "unknown error: received DevTools trace data in unexpected format");
  // The first element is a proper event and is logged; the number 2 after it then fails the
  // message.
  EXPECT_EQ(browser_client_->DeliverEvent("Tracing.dataCollected", ParseDict(R"({"value": [{"n": 1}, 2]})")).message(),
            "unknown error: trace event must be a dictionary");
  // The events before the bad one stay logged.
  EXPECT_EQ(TakeEntries().size(), 1u);
}

TEST_F(PerformanceLoggerTest, AFullTraceBufferIsReportedAsAWarning) {
  // Half full is below the threshold and leaves no entry, while 1 lies above it. The entry carries
  // an error text in place of the reported share.
  ASSERT_TRUE(browser_client_->DeliverEvent("Tracing.bufferUsage", ParseDict(R"({"percentFull": 0.5})")).IsOk());
  ASSERT_TRUE(browser_client_->DeliverEvent("Tracing.bufferUsage", ParseDict(R"({"percentFull": 1})")).IsOk());
  EXPECT_THAT(TakeEntries(),
              ElementsAre(R"(WARNING {"message":{"method":"Tracing.bufferUsage","params":{"error":"Halvex's trace )"
                          R"(buffer filled while collecting events, so some trace events may have been lost"}},)"
                          R"("webview":"browser"})"));
}

TEST_F(PerformanceLoggerTest, AnAttachedServiceWorkerIsConnectedWhenAskedFor) {
  const ostrel::DictionaryValue attached =
      ParseDict(R"({"targetInfo": {"type": "service_worker", "targetId": "worker"}})");
  MakeLogger(PerfLoggingPrefs(), /*enable_service_workers=*/true);
  // The browser receives the logger so that the client of the worker it makes will report its
  // connection to it.
  auto browser = std::make_unique<ServiceWorkerBrowser>(logger_.get());
  ServiceWorkerBrowser* worker_browser = browser.get();
  session_.browser = std::move(browser);

  // The event takes the whole path: the logger refreshes the browser's views, which makes the
  // worker, looks it up by target ID and connects it. That connection brings OnConnected back to
  // the logger.
  ASSERT_TRUE(browser_client_->DeliverEvent("Target.attachedToTarget", attached).IsOk());
  ASSERT_NE(worker_browser->worker_client(), nullptr);
  EXPECT_TRUE(worker_browser->worker_client()->is_connected());
  // Both domains are on by default; the page domain is missing because the client's owner is a
  // service worker.
  EXPECT_THAT(worker_browser->worker_client()->SentMethods(), ElementsAre("Network.enable"));
  // The attach event itself is not logged, since the browser client logs trace messages only.
  EXPECT_THAT(TakeEntries(), IsEmpty());

  // An unknown worker fails the event.
  EXPECT_EQ(browser_client_
                ->DeliverEvent("Target.attachedToTarget",
                               ParseDict(R"({"targetInfo": {"type": "service_worker", "targetId": "other"}})"))
                .message(),
            "unknown error: web view not found");
}

TEST_F(PerformanceLoggerTest, AttachEventsNeedTheirTargetInfo) {
  struct Case {
    bool enable_service_workers;
    const char* params;
    const char* outcome;
  } cases[] = {
      {false, R"({"targetInfo": {}})", "unknown error: missing target type in Target.attachedToTarget event"},
      {true, R"({})", "unknown error: missing target type in Target.attachedToTarget event"},
      {true, R"({"targetInfo": {"type": "service_worker"}})",
       "unknown error: missing target ID in Target.attachedToTarget event"},
      // Without the window type, a worker only passes through.
      {false, R"({"targetInfo": {"type": "service_worker"}})", "ok"},
      // The browser is not set yet while the session starts it.
      {true, R"({"targetInfo": {"type": "service_worker", "targetId": "w"}})", "ok"},
  };
  // The events are delivered on the page client, which shows that the attach check is not tied to
  // the browser's. A missing type fails with service workers on or off; a missing target ID
  // matters only when they are on. In the last case the session has no browser yet, so the logger
  // returns before any lookup.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    MakeLogger(PerfLoggingPrefs(), c.enable_service_workers);
    // A status without an error has the message "ok", so one comparison covers success and
    // failure.
    EXPECT_EQ(page_client_->DeliverEvent("Target.attachedToTarget", ParseDict(c.params)).message(), c.outcome);
  }
  EXPECT_THAT(TakeEntries(), IsEmpty());
}

}  // namespace
