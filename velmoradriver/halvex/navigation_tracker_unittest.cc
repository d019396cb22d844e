/*
 * Checks when a NavigationTracker reports a navigation as pending, without a browser. Events and
 * Page.navigate responses are handed straight to the tracker; the commands it sends are answered
 * from a queue on a fake client, and the ready-state script by a stub web view. Answers must
 * therefore be queued before the call that consumes them, in the order the tracker asks. The
 * recorded commands and probed frames then show whether a result came from remembered state or
 * from asking the page.
 */
#include "velmoradriver/halvex/navigation_tracker.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/net/timeout.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// As the answer to the liveness probe this error means pending, not failure; as the answer to the
// URL probe it makes the tracker try again.
constexpr char kNavigating[] = "unhandled inspector error: {\"message\":\"Inspected target navigated or closed\"}";

// Answers the ready-state probe with a value or an error it is given.
class ReadyStateWebView : public StubWebView {
 public:
  // The id matches that of client_, so events with the frameId "page" concern the top frame.
  ReadyStateWebView() : StubWebView("page") {}

  Status EvaluateScript(const std::string& frame, const std::string& /*expression*/, bool /*await_promise*/,
                        std::unique_ptr<ostrel::Value>* result) override {
    // Recorded before the error return, so a failed probe is counted too.
    frames.push_back(frame);
    if (status.IsError()) return status;
    *result = ostrel::JsonReader::Read(ready_state_json);
    return Status(kOk);
  }

  Status status{kOk};
  // Holds JSON, so the inner quotes are needed: "\"complete\"" reads as a string, while "5" reads
  // as a number.
  std::string ready_state_json = "\"complete\"";
  std::vector<std::string> frames;
};

class NavigationTrackerTest : public testing::Test {
 protected:
  // Replaces the earlier tracker and the frame states it remembered, but client_ and web_view_
  // carry over with their queued answers and records.
  void MakeTracker(bool is_eager) {
    tracker_ = std::make_unique<NavigationTracker>(&client_, &web_view_, &dialog_manager_, is_eager);
  }

  // The renderer answers the liveness probe.
  void AnswerProbe() { client_.AddResponse("Runtime.evaluate", Result(R"({"result": {"value": 1}})")); }

  // Whether a navigation is pending while the renderer is alive and the state
  // is known.
  bool IsPending() {
    // Queues the liveness answer only. A test that leaves the state unknown must also queue a
    // DOM.getDocument answer before calling this.
    AnswerProbe();
    bool is_pending = false;
    Status status = tracker_->IsPendingNavigation(&timeout_, &is_pending);
    EXPECT_TRUE(status.IsOk()) << status.message();
    return is_pending;
  }

  // Calls the tracker directly, bypassing the other listeners of client_. Passing `from` makes the
  // event come from another target; null means the page's own client.
  Status Deliver(const std::string& method, const std::string& params_json, DevToolsClient* from = nullptr) {
    return tracker_->OnEvent(from ? from : &client_, method, ParseDict(params_json));
  }

  Status Navigated(const std::string& result_json, const Timeout& command_timeout = Timeout()) {
    ostrel::DictionaryValue result = ParseDict(result_json);
    return tracker_->OnCommandSuccess(&client_, "Page.navigate", &result, command_timeout);
  }

  // Declared before the members that hold its address. Members are destroyed in reverse order, so
  // the tracker goes first and the client last.
  FakeDevToolsClient client_{"page"};
  JavaScriptDialogManager dialog_manager_{&client_};
  ReadyStateWebView web_view_;
  Timeout timeout_{ostrel::TimeDelta::FromSeconds(10)};
  std::unique_ptr<NavigationTracker> tracker_;
};

// A new tracker has seen no events, so it must ask: whether the renderer answers, which URLs the
// document has, and what the ready state is. Several rows make a later answer contradict an
// earlier one to show which wins: "disconnected" expects nothing pending although the ready state
// is "loading", and "blank base under new document" expects pending although it is "complete".
TEST_F(NavigationTrackerTest, ResolvesAnUnknownStateByProbingThePage) {
  constexpr char kLoadedDocument[] = R"({"root": {"baseURL": "http://a/", "documentURL": "http://a/"}})";
  struct Case {
    const char* name;
    bool is_eager;
    Status probe_status;
    const char* probe_result;
    const char* document;
    // An error here is returned before ready_state is parsed, so those rows can leave the text
    // empty.
    Status ready_status;
    const char* ready_state;
    StatusCode code;
    // Compared only when code is kOk; rows that expect an error carry false as a filler.
    bool is_pending;
  } cases[] = {
      {"disconnected", false, Status(kDisconnected), "{}", kLoadedDocument, Status(kOk), "\"loading\"", kOk, false},
      {"alert blocks probe", false, Status(kUnexpectedAlertOpen), "{}", kLoadedDocument, Status(kOk), "\"loading\"",
       kOk, false},
      {"target navigating", false, Status(kUnknownError, kNavigating), "{}", kLoadedDocument, Status(kOk),
       "\"complete\"", kOk, true},
      {"probe timeout", false, Status(kTimeout, "late"), "{}", kLoadedDocument, Status(kOk), "\"complete\"", kTimeout,
       false},
      {"probe wrong answer", false, Status(kOk), R"({"result": {"value": 2}})", kLoadedDocument, Status(kOk),
       "\"complete\"", kUnknownError, false},
      {"blank base under new document", false, Status(kOk), R"({"result": {"value": 1}})",
       R"({"root": {"baseURL": "about:blank", "documentURL": "http://a/"}})", Status(kOk), "\"complete\"", kOk, true},
      {"blank page", false, Status(kOk), R"({"result": {"value": 1}})",
       R"({"root": {"baseURL": "about:blank", "documentURL": "about:blank"}})", Status(kOk), "\"complete\"", kOk,
       false},
      {"document without url", false, Status(kOk), R"({"result": {"value": 1}})", R"({"root": {"baseURL": "x"}})",
       Status(kOk), "\"complete\"", kUnknownError, false},
      {"normal loading", false, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument, Status(kOk), "\"loading\"",
       kOk, true},
      {"normal interactive", false, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument, Status(kOk),
       "\"interactive\"", kOk, true},
      {"eager interactive", true, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument, Status(kOk),
       "\"interactive\"", kOk, false},
      {"complete", false, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument, Status(kOk), "\"complete\"", kOk,
       false},
      {"redefined readyState", false, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument, Status(kOk), "5",
       kUnknownError, false},
      {"no context yet", false, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument,
       Status(kNoSuchExecutionContext), "", kOk, true},
      {"script fails", false, Status(kOk), R"({"result": {"value": 1}})", kLoadedDocument,
       Status(kJavaScriptError, "boom"), "", kUnknownError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case scripts a client of its own, so that answers left unused by
    // one case cannot reach the next.
    FakeDevToolsClient client("page");
    JavaScriptDialogManager dialog_manager(&client);
    NavigationTracker tracker(&client, &web_view_, &dialog_manager, c.is_eager);
    FakeDevToolsResponse probe = Result(c.probe_result);
    probe.status = c.probe_status;
    client.AddResponse("Runtime.evaluate", std::move(probe));
    client.AddResponse("DOM.getDocument", Result(c.document));
    // web_view_ is shared by all cases, so both fields are overwritten each time or the previous
    // row's answer would leak in.
    web_view_.status = c.ready_status;
    web_view_.ready_state_json = c.ready_state;

    // Starts as the opposite of the expected value, so a tracker that returns success without
    // writing the output fails the check.
    bool is_pending = !c.is_pending;
    Status status = tracker.IsPendingNavigation(&timeout_, &is_pending);
    EXPECT_EQ(status.code(), c.code) << status.message();
    if (status.IsOk()) {
      EXPECT_EQ(is_pending, c.is_pending);
    } else if (c.code == kUnknownError) {
      // The kTimeout row is left out because LoadingCheckFailure passes timeouts on without this
      // text.
      EXPECT_THAT(status.message(), HasSubstr("cannot determine loading status"));
    }
  }
}

TEST_F(NavigationTrackerTest, AnOpenDialogMeansNothingPendingWithoutAskingThePage) {
  MakeTracker(false);
  // Sent through client_ so that dialog_manager_ hears it; Deliver would reach the tracker alone.
  ASSERT_TRUE(client_
                  .DeliverEvent("Page.javascriptDialogOpening",
                                ParseDict(R"({"message": "hi", "type": "alert", "defaultPrompt": ""})"))
                  .IsOk());
  // The frame is known to be loading, so only the open dialog can explain a result of not pending.
  ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "page"})").IsOk());
  bool is_pending = true;
  ASSERT_TRUE(tracker_->IsPendingNavigation(&timeout_, &is_pending).IsOk());
  EXPECT_FALSE(is_pending);
  EXPECT_TRUE(client_.SentMethods().empty());
}

// States are kept per frame, but only the current frame's state decides the result.
TEST_F(NavigationTrackerTest, FollowsTheLoadingOfTheCurrentFrame) {
  MakeTracker(false);
  ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "page"})").IsOk());
  EXPECT_TRUE(IsPending());
  ASSERT_TRUE(Deliver("Page.frameStoppedLoading", R"({"frameId": "page"})").IsOk());
  EXPECT_FALSE(IsPending());

  // A child frame's loading counts once the session switches to it.
  ASSERT_TRUE(Deliver("Page.frameAttached", R"({"frameId": "child"})").IsOk());
  ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "child"})").IsOk());
  // The child's loading is remembered, yet the top frame is still current and has stopped.
  EXPECT_FALSE(IsPending());
  tracker_->SetFrame("child");
  EXPECT_TRUE(IsPending());
  // Detaching the frame that is current must not leave its loading state behind, or the wait would
  // never end.
  ASSERT_TRUE(Deliver("Page.frameDetached", R"({"frameId": "child"})").IsOk());
  EXPECT_FALSE(IsPending());
  tracker_->SetFrame("never-seen");
  EXPECT_FALSE(IsPending());
  tracker_->SetFrame("");
  EXPECT_FALSE(IsPending());

  // A frameId of the wrong type and a missing one give the same error.
  EXPECT_EQ(Deliver("Page.frameStartedLoading", R"({"frameId": 3})").message(),
            "unknown error: missing or invalid 'frameId'");
  EXPECT_EQ(Deliver("Page.frameAttached", "{}").message(), "unknown error: missing or invalid 'frameId'");
}

// The normal strategy waits for the load event, while the eager one is done at DOMContentLoaded.
// The same events from a child frame target change nothing in either mode.
TEST_F(NavigationTrackerTest, LoadEventsCountOnlyFromThePageItself) {
  for (bool is_eager : {false, true}) {
    SCOPED_TRACE(is_eager ? "eager" : "normal");
    MakeTracker(is_eager);
    // A ready state of "interactive" still counts as pending in normal mode, so the final result
    // of not pending must come from the load event and not from a probe.
    web_view_.ready_state_json = "\"interactive\"";
    FakeDevToolsClient frame_target("frame");
    frame_target.set_is_main_page(false);
    ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "page"})").IsOk());
    ASSERT_TRUE(Deliver("Page.loadEventFired", "{}", &frame_target).IsOk());
    ASSERT_TRUE(Deliver("Page.domContentEventFired", "{}", &frame_target).IsOk());
    EXPECT_TRUE(IsPending());

    ASSERT_TRUE(Deliver("Page.domContentEventFired", "{}").IsOk());
    EXPECT_EQ(IsPending(), !is_eager);
    ASSERT_TRUE(Deliver("Page.loadEventFired", "{}").IsOk());
    EXPECT_FALSE(IsPending());
  }
}

TEST_F(NavigationTrackerTest, ConnectionAndCrashStartOverAtTheTopFrame) {
  MakeTracker(false);
  ASSERT_TRUE(Deliver("Page.frameAttached", R"({"frameId": "child"})").IsOk());
  tracker_->SetFrame("child");
  // Gives the top frame a known state, which the reconnect has to discard.
  ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "page"})").IsOk());
  ASSERT_TRUE(tracker_->OnConnected(&client_).IsOk());
  EXPECT_THAT(client_.SentMethods(), ElementsAre("Page.enable"));
  // The top frame is current again, in an unknown state that the probes settle.
  client_.AddResponse("DOM.getDocument", Result(R"({"root": {"baseURL": "http://a/", "documentURL": "http://a/"}})"));
  web_view_.ready_state_json = "\"loading\"";
  EXPECT_TRUE(IsPending());
  // One probe, for "page": neither the child nor the loading state remembered from before the
  // reconnect was used.
  EXPECT_THAT(web_view_.frames, ElementsAre("page"));

  // The ready state still says "loading", so not pending here follows from the crash itself.
  ASSERT_TRUE(Deliver("Inspector.targetCrashed", "{}").IsOk());
  EXPECT_FALSE(IsPending());
}

// The flag masks the loading state without erasing it: once it is cleared, the same frame counts
// as pending again.
TEST_F(NavigationTrackerTest, NothingIsPendingWhileALoadIsBeingStopped) {
  MakeTracker(false);
  ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "page"})").IsOk());
  tracker_->SetTimedOut(true);
  EXPECT_FALSE(IsPending());
  // The renderer is still probed once while the flag is set.
  EXPECT_THAT(client_.SentMethods(), ElementsAre("Runtime.evaluate"));
  tracker_->SetTimedOut(false);
  EXPECT_TRUE(IsPending());
}

// An empty message stands for success. The last two rows show that the match needs the "net::"
// prefix and is case-sensitive.
TEST_F(NavigationTrackerTest, OnlyConnectionLevelNetErrorsFailANavigation) {
  MakeTracker(false);
  // A loading frame needs no URL probe after the response.
  ASSERT_TRUE(Deliver("Page.frameStartedLoading", R"({"frameId": "page"})").IsOk());
  struct Case {
    const char* error_text;
    const char* message;
  } cases[] = {
      {"net::ERR_NAME_NOT_RESOLVED", "unknown error: net::ERR_NAME_NOT_RESOLVED"},
      {"net::ERR_CONNECTION_REFUSED", "unknown error: net::ERR_CONNECTION_REFUSED"},
      {"net::ERR_ABORTED", ""},
      {"net::ERR_CERT_DATE_INVALID", ""},
      {"net::ERR_NOT_A_REAL_ERROR", ""},
      {"ERR_NAME_NOT_RESOLVED", ""},
      {"net::err_name_not_resolved", ""},
  };
  for (const Case& c : cases) {
    // The raw string ends inside the open errorText value; the last piece closes the quote and the
    // object.
    Status status = Navigated(std::string(R"({"frameId": "page", "errorText": ")") + c.error_text + "\"}");
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.message) << c.error_text;
  }
  EXPECT_TRUE(client_.SentMethods().empty());
}

// An empty URL from the page means the navigation has not committed yet, so the frame is treated
// as loading.
TEST_F(NavigationTrackerTest, AnUncommittedNavigationCountsAsLoading) {
  MakeTracker(false);
  client_.AddResponse("Runtime.evaluate", Result(R"({"result": {"value": ""}})"));
  ASSERT_TRUE(Navigated(R"({"frameId": "page"})").IsOk());
  EXPECT_TRUE(IsPending());

  // A fragment navigation leaves the state for the next probe to settle.
  MakeTracker(false);
  // Gives the frame a known state, so the ready-state probe counted at the end proves that the
  // navigation response made it unknown again.
  ASSERT_TRUE(Deliver("Page.frameStoppedLoading", R"({"frameId": "page"})").IsOk());
  // The first URL probe hits a navigating target and is repeated; the second gets the URL.
  client_.AddResponse("Runtime.evaluate", Status(kUnknownError, kNavigating));
  client_.AddResponse("Runtime.evaluate", Result(R"({"result": {"value": "http://a/#x"}})"));
  ASSERT_TRUE(Navigated(R"({"frameId": "page"})").IsOk());
  client_.AddResponse("DOM.getDocument", Result(R"({"root": {"baseURL": "http://a/", "documentURL": "http://a/"}})"));
  EXPECT_FALSE(IsPending());
  EXPECT_EQ(web_view_.frames.size(), 1u);
}

// Four failures are queued but three commands are expected, so the tracker stops by its own limit
// and not because the answers ran out.
TEST_F(NavigationTrackerTest, TheUrlProbeGivesUpAfterThreeTries) {
  MakeTracker(false);
  for (int i = 0; i < 4; ++i) client_.AddResponse("Runtime.evaluate", Status(kUnknownError, kNavigating));
  Status status = Navigated(R"({"frameId": "page"})");
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_THAT(status.message(), HasSubstr("cannot determine loading status"));
  EXPECT_EQ(client_.SentMethods().size(), 3u);

  client_.ClearSentCommands();
  // With a zero command timeout the URL probe is skipped and the navigation is accepted.
  EXPECT_TRUE(Navigated(R"({"frameId": "page"})", Timeout(ostrel::TimeDelta())).IsOk());
  EXPECT_TRUE(client_.SentMethods().empty());
}

TEST(LoadingCheckFailureTest, KeepsDecisiveErrorsAndWrapsTheRest) {
  for (StatusCode code : {kUnexpectedAlertOpen, kTimeout, kNoSuchExecutionContext}) {
    Status status = LoadingCheckFailure(Status(code, "why"));
    EXPECT_EQ(status.code(), code);
    EXPECT_EQ(status.message(), Status(code, "why").message());
  }
  // The cause follows on a new line after "from", with the prefix of its own status code.
  EXPECT_EQ(LoadingCheckFailure(Status(kNoSuchWindow, "gone")).message(),
            "unknown error: cannot determine loading status\nfrom no such window: gone");
}

}  // namespace
