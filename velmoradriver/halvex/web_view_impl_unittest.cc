/*
 * Runs a WebViewImpl against a fake DevTools client and checks the commands it sends and the
 * statuses or values it gives back. The fixture builds a page view with the "normal" strategy for
 * each test, and a test needing another strategy calls MakeView again. The usual order is to queue
 * answers with AddResponse or push events with DeliverEvent, call the view, then compare
 * SentMethods and ParamOf with what was expected. Answers have to be queued before the call that
 * uses them, and sent commands pile up until they are cleared.
 */
#include "velmoradriver/halvex/web_view_impl.h"

#include <memory>
#include <string>
#include <utility>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/net/timeout.h"

namespace {

using ::testing::ElementsAre;

class WebViewImplTest : public testing::Test {
 protected:
  // The view takes over the client, so the raw pointer is taken before the move. A second call
  // replaces both, and pointers to the earlier client must not be used afterwards.
  void MakeView(const std::string& page_load_strategy) {
    auto client = std::make_unique<FakeDevToolsClient>("page");
    client_ = client.get();
    view_ = std::make_unique<WebViewImpl>("page", true, nullptr, &browser_info_, std::move(client), nullptr,
                                          page_load_strategy);
  }

  void SetUp() override { MakeView("normal"); }

  // The renderer answers the liveness probe of the navigation wait.
  void AnswerProbe() { client_->AddResponse("Runtime.evaluate", Result(R"({"result": {"value": 1}})")); }

  // Turns a parameter into text so that strings and integers compare alike: an entryId of 10 reads
  // as "10". The command index counts from 0 and is not checked, so make sure that the command was
  // sent before asking for its parameters.
  std::string ParamOf(size_t command, const std::string& path) {
    const ostrel::Value* value = client_->sent_commands()[command].params->FindPath(path);
    if (!value) return "<none>";
    if (value->is_string()) return value->GetString();
    return value->is_int() ? std::to_string(value->GetInt()) : "<other>";
  }

  // The view holds a pointer to this, so it is declared before view_ and therefore destroyed after
  // it.
  BrowserInfo browser_info_;
  FakeDevToolsClient* client_ = nullptr;
  std::unique_ptr<WebViewImpl> view_;
  Timeout timeout_{ostrel::TimeDelta::FromSeconds(10)};
};

TEST_F(WebViewImplTest, LoadRefusesJavaScriptUrlsInAnyCase) {
  for (const char* url : {"javascript:alert(1)", "JAVASCRIPT:alert(1)", "JavaScript:void(0)"}) {
    EXPECT_EQ(view_->Load(url, &timeout_).message(), "unknown error: unsupported protocol") << url;
  }
  // The refusal comes before any command, so the page never sees the URL.
  EXPECT_TRUE(client_->SentMethods().empty());

  // Only the scheme counts: the same word inside a path is loaded as usual, and the URL is passed
  // on unchanged.
  ASSERT_TRUE(view_->Load("http://127.0.0.1/javascript:", &timeout_).IsOk());
  EXPECT_THAT(client_->SentMethods(), ElementsAre("Page.navigate"));
  EXPECT_EQ(ParamOf(0, "url"), "http://127.0.0.1/javascript:");
}

TEST_F(WebViewImplTest, LoadUnderStrategyNoneStopsTheOldLoadFirst) {
  // Replaces the "normal" view from SetUp; client_ now points to the new view's client.
  MakeView("none");
  EXPECT_TRUE(view_->IsNonBlocking());
  ASSERT_TRUE(view_->Load("http://127.0.0.1/", &timeout_).IsOk());
  EXPECT_THAT(client_->SentMethods(), ElementsAre("Page.stopLoading", "Page.navigate"));

  // Starts as true, so that the false below can only have come from the call.
  bool is_pending = true;
  ASSERT_TRUE(view_->IsPendingNavigation(&timeout_, &is_pending).IsOk());
  EXPECT_FALSE(is_pending);
}

TEST_F(WebViewImplTest, GetUrlReadsTheCurrentHistoryEntry) {
  struct Case {
    const char* history;
    const char* outcome;
  } cases[] = {
      {R"({"currentIndex": 1, "entries": [{"url": "http://a/"}, {"url": "http://b/"}]})", "http://b/"},
      {R"({"entries": []})", "unknown error: navigation history missing currentIndex"},
      {R"({"currentIndex": 0})", "unknown error: navigation history missing entries"},
      {R"({"currentIndex": 2, "entries": [{"url": "http://a/"}]})", "unknown error: navigation history missing entry"},
      {R"({"currentIndex": -1, "entries": [{"url": "http://a/"}]})", "unknown error: navigation history missing entry"},
      {R"({"currentIndex": 0, "entries": [{"id": 1}]})", "unknown error: navigation history entry is missing url"},
  };
  for (const Case& c : cases) {
    client_->AddResponse("Page.getNavigationHistory", Result(c.history));
    std::string url;
    Status status = view_->GetUrl(&url);
    EXPECT_EQ(status.IsOk() ? url : status.message(), c.outcome) << c.history;
  }
  // An error of the command itself keeps its own code and is not turned into a complaint about the
  // history.
  client_->AddResponse("Page.getNavigationHistory", Status(kDisconnected, "gone"));
  std::string url;
  EXPECT_EQ(view_->GetUrl(&url).code(), kDisconnected);
}

TEST_F(WebViewImplTest, TraverseHistoryMovesOnlyWhereThereIsAnEntry) {
  constexpr char kHistory[] = R"({"currentIndex": %d, "entries": [{"id": 10}, {"id": 11}, {"id": 12}]})";
  // A null `entry_id` means that no move is expected. With three entries, 2 + 1 and 0 + 5 lie past
  // the end and 0 - 1 before the start, while 1 - 1 picks id 10 and 1 + 1 picks id 12.
  struct Case {
    int current_index;
    int delta;
    const char* entry_id;
  } cases[] = {
      {2, 1, nullptr}, {0, -1, nullptr}, {1, -1, "10"}, {1, 1, "12"}, {0, 5, nullptr},
  };
  for (const Case& c : cases) {
    char history[128];
    snprintf(history, sizeof(history), kHistory, c.current_index);
    // Without this the commands of earlier cases would still be in the list that ElementsAre
    // matches in full.
    client_->ClearSentCommands();
    client_->AddResponse("Page.getNavigationHistory", Result(history));
    ASSERT_TRUE(view_->TraverseHistory(c.delta, &timeout_).IsOk());
    if (!c.entry_id) {
      // Stepping outside the history is no error: the call above succeeded, and only the history
      // was read.
      EXPECT_THAT(client_->SentMethods(), ElementsAre("Page.getNavigationHistory")) << history << c.delta;
    } else {
      ASSERT_THAT(client_->SentMethods(), ElementsAre("Page.getNavigationHistory", "Page.navigateToHistoryEntry"));
      EXPECT_EQ(ParamOf(1, "entryId"), c.entry_id);
    }
  }
}

TEST_F(WebViewImplTest, TraverseHistoryReportsIncompleteHistories) {
  struct Case {
    const char* history;
    const char* message;
  } cases[] = {
      {R"({"entries": []})", "unknown error: DevTools didn't return currentIndex"},
      {R"({"currentIndex": 0})", "unknown error: DevTools didn't return entries"},
      {R"({"currentIndex": 0, "entries": [{}, {"url": "x"}]})", "unknown error: history entry does not have an id"},
  };
  // In the last case a delta of 1 from index 0 lands on the second entry, which has a url but no
  // id.
  for (const Case& c : cases) {
    client_->AddResponse("Page.getNavigationHistory", Result(c.history));
    EXPECT_EQ(view_->TraverseHistory(1, &timeout_).message(), c.message) << c.history;
  }
  // With the fixture's default browser name a failed history command is final; the next test shows
  // the name for which a script takes over.
  client_->AddResponse("Page.getNavigationHistory", Status(kUnknownError, "no history"));
  EXPECT_EQ(view_->TraverseHistory(1, &timeout_).message(), "unknown error: no history");
}

TEST_F(WebViewImplTest, AnEmbeddedWebViewGoesThroughHistoryByScript) {
  // The view reads this through its pointer, so the change takes effect although the view already
  // exists.
  browser_info_.browser_name = "webview";
  for (int delta : {-1, 1}) {
    client_->ClearSentCommands();
    client_->AddResponse("Page.getNavigationHistory", Status(kUnknownError, "no history"));
    client_->AddResponse("Runtime.evaluate", Result(R"({"result": {"type": "undefined"}})"));
    ASSERT_TRUE(view_->TraverseHistory(delta, &timeout_).IsOk());
    EXPECT_THAT(client_->SentMethods(), ElementsAre("Page.getNavigationHistory", "Runtime.evaluate"));
    EXPECT_EQ(ParamOf(1, "expression"), delta == 1 ? "window.history.forward();" : "window.history.back();");
  }
  // The scripts can only go one step back or forward, so a delta of 2 fails with its own message
  // instead of the history error.
  client_->AddResponse("Page.getNavigationHistory", Status(kUnknownError, "no history"));
  EXPECT_EQ(view_->TraverseHistory(2, &timeout_).message(), "unknown error: expected delta to be 1 or -1");
}

TEST_F(WebViewImplTest, WaitEndsAtOnceForAFrameNobodyKnows) {
  // The page is loading, so a wait on it would have to probe the renderer; the unknown frame id
  // ends the wait before that.
  ASSERT_TRUE(client_->DeliverEvent("Page.frameStartedLoading", ParseDict(R"({"frameId": "page"})")).IsOk());
  EXPECT_TRUE(view_->WaitForPendingNavigations("gone", timeout_, true).IsOk());
  EXPECT_TRUE(client_->SentMethods().empty());
}

TEST_F(WebViewImplTest, WaitEndsOnAnOpenAlertWithItsText) {
  ASSERT_TRUE(client_
                  ->DeliverEvent("Page.javascriptDialogOpening",
                                 ParseDict(R"({"message": "hi", "type": "alert", "defaultPrompt": ""})"))
                  .IsOk());
  EXPECT_EQ(view_->WaitForPendingNavigations("", timeout_, true).message(), "unexpected alert open: {Alert text : hi}");
}

TEST_F(WebViewImplTest, ATimedOutWaitStopsTheLoadAndStillTimesOut) {
  // No event reports the end of this load, so it stays pending through the whole test.
  ASSERT_TRUE(client_->DeliverEvent("Page.frameStartedLoading", ParseDict(R"({"frameId": "page"})")).IsOk());
  AnswerProbe();
  EXPECT_EQ(view_->WaitForPendingNavigations("", timeout_, false).code(), kTimeout);
  EXPECT_THAT(client_->SentMethods(), ElementsAre("Runtime.evaluate"));

  client_->ClearSentCommands();
  // One answer serves the wait itself and the other the second wait that follows Page.stopLoading.
  // With the last argument false, as above, there is no such second phase and one probe is enough.
  AnswerProbe();
  AnswerProbe();
  EXPECT_EQ(view_->WaitForPendingNavigations("", timeout_, true).code(), kTimeout);
  EXPECT_THAT(client_->SentMethods(), ElementsAre("Runtime.evaluate", "Page.stopLoading", "Runtime.evaluate"));

  // The load is still under way once the stop phase is over.
  AnswerProbe();
  bool is_pending = false;
  ASSERT_TRUE(view_->IsPendingNavigation(&timeout_, &is_pending).IsOk());
  EXPECT_TRUE(is_pending);

  // A failure while the load is stopped is the one reported.
  AnswerProbe();
  // The first probe succeeds and this error meets the one after Page.stopLoading, so the result is
  // kUnknownError with the cause in its text, not kTimeout.
  client_->AddResponse("Runtime.evaluate", Status(kNoSuchWindow, "closed"));
  Status status = view_->WaitForPendingNavigations("", timeout_, true);
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_THAT(status.message(), testing::HasSubstr("no such window: closed"));
}

TEST_F(WebViewImplTest, AServiceWorkerHasNothingToNavigate) {
  auto client = std::make_unique<FakeDevToolsClient>("worker");
  FakeDevToolsClient* client_ptr = client.get();
  // Built without a page load strategy. The view still registers itself as the client's owner but
  // adds no listeners and has no trackers, so the calls below have to cope with their absence.
  WebViewImpl worker("worker", true, nullptr, &browser_info_, std::move(client));
  EXPECT_TRUE(worker.IsServiceWorker());
  EXPECT_EQ(client_ptr->GetOwner(), &worker);
  EXPECT_TRUE(client_ptr->listeners().empty());
  EXPECT_EQ(worker.GetFrameTracker(), nullptr);
  EXPECT_EQ(worker.GetJavaScriptDialogManager(), nullptr);
  EXPECT_FALSE(worker.IsNonBlocking());
  EXPECT_FALSE(worker.IsFrameTarget("frame"));
  worker.SetFrame("frame");
  bool is_pending = true;
  ASSERT_TRUE(worker.IsPendingNavigation(&timeout_, &is_pending).IsOk());
  EXPECT_FALSE(is_pending);
  EXPECT_TRUE(worker.WaitForPendingNavigations("", timeout_, true).IsOk());
  EXPECT_TRUE(client_ptr->SentMethods().empty());
}

TEST_F(WebViewImplTest, AFailedCommandLeavesTheCallersValueAlone) {
  // The value is filled beforehand to show that a failing command does not reset it, while a
  // successful one replaces it.
  auto value = std::make_unique<ostrel::Value>("kept");
  client_->AddResponse("Page.x", Status(kUnknownError, "no"));
  EXPECT_EQ(view_->SendCommandAndGetResult("Page.x", ostrel::DictionaryValue(), &value).code(), kUnknownError);
  EXPECT_EQ(value->GetString(), "kept");
  client_->AddResponse("Page.x", Result(R"({"a": 1})"));
  ASSERT_TRUE(view_->SendCommandAndGetResult("Page.x", ostrel::DictionaryValue(), &value).IsOk());
  EXPECT_TRUE(value->is_dict());
}

}  // namespace
