/*
 * Checks how the frame tracker turns DevTools events into known frames, execution contexts and
 * child views. FrameTrackerTest hands parsed JSON straight to OnEvent and looks at the returned
 * Status and the lookups. FrameTargetTest queues events on a scripted socket and lets the view
 * drain them, because an attached frame target gets a view that sends commands on its own session.
 * Within a test the events build on each other, so their order matters.
 */
#include "velmoradriver/halvex/frame_tracker.h"

#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/fake_sync_websocket.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/test_web_view.h"
#include "velmoradriver/halvex/web_view_holder.h"
#include "velmoradriver/halvex/web_view_impl.h"

namespace {

// Compared whole with what ContextOf returns, so both the status prefix and the detail after it
// have to match.
constexpr char kNoContext[] = "no such execution context: frame does not have execution context";

class FrameTrackerTest : public FakeClientWebViewTest {
 protected:
  FrameTracker* tracker() { return view_->GetFrameTracker(); }

  // Passes the handler's Status back without asserting on it, since several tests send malformed
  // events on purpose and compare the message.
  Status Deliver(const std::string& method, const std::string& params_json) {
    return tracker()->OnEvent(client_, method, ParseDict(params_json));
  }

  // The context id, or the error's message.
  std::string ContextOf(const std::string& frame_id) {
    int context_id = 0;
    Status status = tracker()->GetContextIdForFrame(frame_id, &context_id);
    // An id and an error share one string so that a single comparison covers both outcomes:
    // context 8 reads as "8", a frame without one as kNoContext.
    return status.IsOk() ? std::to_string(context_id) : status.message();
  }
};

TEST_F(FrameTrackerTest, RecordsOnlyWellFormedDefaultContexts) {
  // An empty message stands for success. Context 1 has no auxData and is accepted, while auxData
  // of the wrong type is an error.
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {"{}", "unknown error: Runtime.executionContextCreated missing dict 'context'"},
      {R"({"context": 1})", "unknown error: Runtime.executionContextCreated missing dict 'context'"},
      {R"({"context": {"name": "x"}})",
       R"(unknown error: Runtime.executionContextCreated has invalid 'context': {"name":"x"})"},
      {R"({"context": {"id": "1"}})",
       R"(unknown error: Runtime.executionContextCreated has invalid 'context': {"id":"1"})"},
      {R"({"context": {"id": 1}})", ""},
      {R"({"context": {"id": 2, "auxData": 5}})",
       "unknown error: Runtime.executionContextCreated has invalid 'auxData' value"},
      {R"({"context": {"id": 3, "auxData": {"frameId": "f"}}})",
       "unknown error: Runtime.executionContextCreated has invalid 'isDefault' value"},
      {R"({"context": {"id": 4, "auxData": {"isDefault": "true", "frameId": "f"}}})",
       "unknown error: Runtime.executionContextCreated has invalid 'isDefault' value"},
      {R"({"context": {"id": 5, "auxData": {"isDefault": true, "frameId": 7}}})",
       "unknown error: Runtime.executionContextCreated has invalid 'frameId' value"},
      {R"({"context": {"id": 6, "auxData": {"isDefault": false, "frameId": "f"}}})", ""},
  };
  // The cases share one tracker, and none may leave a context for frame f. Contexts 3, 4 and 6
  // name it, but the first two fail on isDefault and the last is not a default context, hence
  // kNoContext after the loop.
  for (const Case& c : cases) {
    Status status = Deliver("Runtime.executionContextCreated", c.params);
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.message) << c.params;
  }
  EXPECT_EQ(ContextOf("f"), kNoContext);

  ASSERT_TRUE(Deliver("Runtime.executionContextCreated",
                      R"({"context": {"id": 7, "auxData": {"isDefault": true, "frameId": "f"}}})")
                  .IsOk());
  // A later default context of the same frame replaces the earlier one: 7 is recorded first, then
  // a lookup gives 8.
  ASSERT_TRUE(Deliver("Runtime.executionContextCreated",
                      R"({"context": {"id": 8, "auxData": {"isDefault": true, "frameId": "f"}}})")
                  .IsOk());
  EXPECT_EQ(ContextOf("f"), "8");
  // Frame f runs in the page's own view, so the lookup gives view_, but f is not a target of its
  // own.
  EXPECT_EQ(tracker()->GetTargetForFrame("f"), view_.get());
  EXPECT_FALSE(view_->IsFrameTarget("f"));
}

TEST_F(FrameTrackerTest, ForgetsContextsAsTheyGoAndOnMainFrameNavigation) {
  // A failed ASSERT in here leaves only the lambda; the test goes on and its later checks then
  // fail too.
  auto create = [&](const std::string& frame_id, int context_id) {
    ASSERT_TRUE(Deliver("Runtime.executionContextCreated", R"({"context": {"id": )" + std::to_string(context_id) +
                                                               R"(, "auxData": {"isDefault": true, "frameId": ")" +
                                                               frame_id + R"("}}})")
                    .IsOk());
  };
  // Frames b and a share id 5. Destroying it forgets a alone, although b was recorded first, so
  // one event removes one entry and creation order does not pick it.
  create("b", 5);
  create("a", 5);
  create("c", 6);
  ASSERT_TRUE(Deliver("Runtime.executionContextDestroyed", R"({"executionContextId": 5})").IsOk());
  EXPECT_EQ(ContextOf("a"), kNoContext);
  EXPECT_EQ(ContextOf("b"), "5");
  EXPECT_EQ(Deliver("Runtime.executionContextDestroyed", "{}").message(),
            "unknown error: Runtime.executionContextDestroyed missing 'executionContextId'");

  // A parentId marks a subframe, whose navigation leaves the contexts alone: c keeps 6. The next
  // event has none, so it is the main frame's and drops the contexts of b and c, though it names
  // neither.
  ASSERT_TRUE(Deliver("Page.frameNavigated", R"({"frame": {"id": "c", "parentId": "page"}})").IsOk());
  EXPECT_EQ(ContextOf("c"), "6");
  ASSERT_TRUE(Deliver("Page.frameNavigated", R"({"frame": {"id": "page"}})").IsOk());
  EXPECT_EQ(ContextOf("b"), kNoContext);
  EXPECT_EQ(ContextOf("c"), kNoContext);

  // The navigation has emptied the tracker, so a fresh context is needed for the clearing event to
  // have something to remove.
  create("d", 9);
  ASSERT_TRUE(Deliver("Runtime.executionContextsCleared", "{}").IsOk());
  EXPECT_EQ(ContextOf("d"), kNoContext);
}

TEST_F(FrameTrackerTest, AnAttachedFrameIsKnownButHasNoTargetNorContext) {
  ASSERT_TRUE(Deliver("Page.frameAttached", R"({"frameId": "a"})").IsOk());
  EXPECT_TRUE(tracker()->IsKnownFrame("a"));
  // Known does not imply a target: the lookup gives null here, whereas a frame with a recorded
  // context in the page gets the page's view.
  EXPECT_EQ(tracker()->GetTargetForFrame("a"), nullptr);
  EXPECT_EQ(ContextOf("a"), kNoContext);
  EXPECT_FALSE(view_->IsFrameTarget("a"));

  ASSERT_TRUE(Deliver("Page.frameDetached", R"({"frameId": "a"})").IsOk());
  EXPECT_FALSE(tracker()->IsKnownFrame("a"));
  EXPECT_EQ(Deliver("Page.frameAttached", "{}").message(),
            "unknown error: missing frameId in Page.frameAttached event");
  EXPECT_EQ(Deliver("Page.frameDetached", "{}").message(),
            "unknown error: missing frameId in Page.frameDetached event");
}

TEST_F(FrameTrackerTest, TargetEventsOtherThanFrameTargetsAttachNothing) {
  // Page and worker targets are accepted and ignored. The other cases each leave out one required
  // key.
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"targetInfo": {"type": "page", "targetId": "p"}, "sessionId": "s"})", ""},
      {R"({"targetInfo": {"type": "worker", "targetId": "w"}, "sessionId": "s"})", ""},
      {R"({"targetInfo": {"targetId": "f"}, "sessionId": "s"})",
       "unknown error: missing target type in Target.attachedToTarget event"},
      {R"({"targetInfo": {"type": "iframe"}, "sessionId": "s"})",
       "unknown error: missing target ID in Target.attachedToTarget event"},
      {R"({"targetInfo": {"type": "iframe", "targetId": "f"}})",
       "unknown error: missing session ID in Target.attachedToTarget event"},
  };
  for (const Case& c : cases) {
    Status status = Deliver("Target.attachedToTarget", c.params);
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.message) << c.params;
  }
  EXPECT_TRUE(Deliver("Target.detachedFromTarget", R"({"targetId": "p"})").IsOk());
  EXPECT_FALSE(tracker()->IsKnownFrame("p"));
  // Two of the failed events named f; an event that fails must not leave a half-made entry behind.
  EXPECT_FALSE(tracker()->IsKnownFrame("f"));
}

TEST_F(FrameTrackerTest, ConnectingStartsFromEmptyAndAsksForFlattenedAutoAttach) {
  // Gives the connection something to forget.
  ASSERT_TRUE(Deliver("Page.frameAttached", R"({"frameId": "a"})").IsOk());
  ASSERT_TRUE(tracker()->OnConnected(client_).IsOk());
  EXPECT_FALSE(tracker()->IsKnownFrame("a"));
  ASSERT_THAT(client_->SentMethods(), testing::ElementsAre("Target.setAutoAttach", "Runtime.enable", "Page.enable"));
  // Pins the number of parameters, so one that is added or dropped is noticed; the loop checks two
  // of them by name.
  EXPECT_EQ(client_->sent_commands()[0].params->size(), 3u);
  for (const char* key : {"autoAttach", "flatten"}) {
    bool value = false;
    EXPECT_TRUE(client_->sent_commands()[0].params->GetBoolean(key, &value) && value) << key;
  }

  client_->ClearSentCommands();
  // A failure of the first command ends the setup: its code reaches the caller, and neither enable
  // command is sent.
  client_->AddResponse("Target.setAutoAttach", Status(kDisconnected, "gone"));
  EXPECT_EQ(tracker()->OnConnected(client_).code(), kDisconnected);
  EXPECT_THAT(client_->SentMethods(), testing::ElementsAre("Target.setAutoAttach"));
}

class FrameTargetTest : public ScriptedSocketWebViewTest {
 protected:
  void SetUp() override {
    // The responder ignores the method and returns an empty dictionary, so no test here depends on
    // the content of a reply.
    ASSERT_TRUE(ConnectView([](const std::string& /*method*/) { return ostrel::DictionaryValue(); }).IsOk());
  }

  // Delivers the event as the browser sends it, on `session_id`'s session.
  void Receive(const std::string& method, const std::string& params_json, const std::string& session_id = "") {
    // Queueing alone changes nothing; the tracker sees the event when the view handles what it has
    // received.
    socket_->QueueEvent(method, ParseDict(params_json), session_id);
    ASSERT_TRUE(view_->HandleReceivedEvents().IsOk());
  }

  // `session_id` is the new target's session, `on_session` the one its parent listens on.
  // Attaching F2 with S2 on S1 therefore puts it below the view that owns S1; an empty
  // `on_session` means the page.
  void Attach(const std::string& target_id, const std::string& session_id, const std::string& on_session = "") {
    Receive("Target.attachedToTarget",
            R"({"targetInfo": {"type": "iframe", "targetId": ")" + target_id + R"("}, "sessionId": ")" + session_id +
                R"("})",
            on_session);
  }

  int CommandsOnSession(const std::string& method, const std::string& session_id) {
    int count = 0;
    for (const auto& command : socket_->sent()) {
      // Declared inside the loop, so that a command lacking a key compares as empty and not as the
      // command before it.
      std::string sent_method;
      std::string sent_session;
      command->GetString("method", &sent_method);
      command->GetString("sessionId", &sent_session);
      count += sent_method == method && sent_session == session_id;
    }
    return count;
  }

  WebView* TargetOf(const std::string& frame_id) { return view_->GetFrameTracker()->GetTargetForFrame(frame_id); }
};

TEST_F(FrameTargetTest, MakesOneChildViewPerAttachedFrameTarget) {
  Attach("F1", "S1");
  // Repeats both ids. The count of one Target.setAutoAttach on S1 below shows that the repeat sets
  // nothing up again.
  Attach("F1", "S1");

  WebView* child = TargetOf("F1");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetId(), "F1");
  EXPECT_TRUE(view_->IsFrameTarget("F1"));
  EXPECT_TRUE(view_->GetFrameTracker()->IsKnownFrame("F1"));
  // Set up once, on its own session; its load events reach the page's strategy.
  EXPECT_EQ(CommandsOnSession("Target.setAutoAttach", "S1"), 1);
  EXPECT_FALSE(child->IsNonBlocking());
  EXPECT_EQ(child->WaitForPendingNavigations("", Timeout(), false).message(),
            "unsupported operation: Call WaitForPendingNavigations only on the parent WebView");
}

TEST_F(FrameTargetTest, AnUnlockedChildGoesAtOnceWhenItsTargetDetaches) {
  // A current browser may name only the session.
  for (const char* detach : {R"({"targetId": "F1", "sessionId": "S1"})", R"({"sessionId": "S1"})"}) {
    // The second round reuses the ids of the first, so the earlier detach must have removed the
    // child completely.
    Attach("F1", "S1");
    ASSERT_NE(TargetOf("F1"), nullptr);
    Receive("Target.detachedFromTarget", detach);
    EXPECT_EQ(TargetOf("F1"), nullptr) << detach;
  }
}

TEST_F(FrameTargetTest, ALockedChildGoesWhenTheOutermostHolderLetsGo) {
  Attach("F1", "S1");
  auto* child = static_cast<WebViewImpl*>(TargetOf("F1"));
  {
    // Two nested holders lock the child, and the detach arrives while both are alive.
    WebViewHolder outer(child);
    {
      WebViewHolder inner(child);
      Receive("Target.detachedFromTarget", R"({"targetId": "F1"})");
    }
    // The inner holder is gone but the outer one still uses the child, so the same object has to
    // survive. It is marked as detached, answers commands with kTargetFrameDetached and keeps its
    // parent locked.
    ASSERT_EQ(TargetOf("F1"), child);
    EXPECT_TRUE(child->IsDetached());
    EXPECT_TRUE(view_->IsLocked());
    EXPECT_EQ(child->SendCommand("Page.enable", ostrel::DictionaryValue()).code(), kTargetFrameDetached);
  }
  // The outer holder's end has removed the child, so `child` must not be dereferenced from here
  // on.
  EXPECT_EQ(TargetOf("F1"), nullptr);
  EXPECT_FALSE(view_->IsLocked());
}

TEST_F(FrameTargetTest, FindsFramesKnownOnlyToAGrandchild) {
  Attach("F1", "S1");
  // Builds a chain of page, F1 and F2. The events for F3 and F4 arrive on S2, so only F2's tracker
  // hears of them, and the page has to search two levels down.
  Attach("F2", "S2", "S1");
  Receive("Runtime.executionContextCreated",
          R"({"context": {"id": 3, "auxData": {"isDefault": true, "frameId": "F3"}}})", "S2");
  Receive("Page.frameAttached", R"({"frameId": "F4"})", "S2");

  WebView* grandchild = TargetOf("F2");
  ASSERT_NE(grandchild, nullptr);
  EXPECT_EQ(grandchild->GetId(), "F2");
  // F3 has a context inside F2's view, so that view is its target, but F3 is not a frame target
  // itself.
  EXPECT_EQ(TargetOf("F3"), grandchild);
  EXPECT_TRUE(view_->IsFrameTarget("F2"));
  EXPECT_FALSE(view_->IsFrameTarget("F3"));
  EXPECT_TRUE(view_->GetFrameTracker()->IsKnownFrame("F4"));
  EXPECT_FALSE(view_->GetFrameTracker()->IsKnownFrame("F5"));
}

}  // namespace
