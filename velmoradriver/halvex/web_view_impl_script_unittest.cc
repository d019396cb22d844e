/*
 * Checks how script calls become Runtime.evaluate commands, how their answers are unpacked and
 * which target receives them. One fixture uses a fake client whose responses are queued before the
 * call and used up in order; the other runs over a scripted socket with a child frame target, to
 * follow the routing between sessions. Sent commands accumulate, so an index counts from the
 * view's creation unless the test clears them.
 */
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/fake_sync_websocket.h"
#include "velmoradriver/halvex/frame_tracker.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/test_web_view.h"
#include "velmoradriver/halvex/web_view_holder.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/halvex/web_view_script.h"
#include "velmoradriver/scripts/injected_scripts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

// Far longer than the scripted answers take, so these calls never run into it.
constexpr ostrel::TimeDelta kLongTimeout = ostrel::TimeDelta::FromSeconds(10);

// The evaluation of the call-function script answering `answer`.
FakeDevToolsResponse Answer(const std::string& answer) {
  // The answer is spliced in as raw JSON, so it must be a complete value. The outer result is the
  // protocol's; the status and value inside it are the call script's own.
  return Result(R"({"result": {"type": "object", "value": )" + answer + "}}");
}

class WebViewImplScriptTest : public FakeClientWebViewTest {
 protected:
  // Compares parameters as JSON text, so the number 7 reads "7" and a boolean "true".
  std::string SentParam(size_t command, const std::string& key) {
    return ToJson(client_->sent_commands()[command].params->FindKey(key));
  }
  std::string SentExpression(size_t command) {
    std::string expression;
    client_->sent_commands()[command].params->GetString("expression", &expression);
    return expression;
  }
};

TEST_F(WebViewImplScriptTest, CallFunctionRunsThroughTheScriptInTheFramesContext) {
  // This event ties frame F to context 7, so it has to arrive before the call; otherwise F would
  // be refused like the unknown frame further down.
  ASSERT_TRUE(client_
                  ->DeliverEvent("Runtime.executionContextCreated",
                                 ParseDict(R"({"context": {"id": 7, "auxData": {"isDefault": true, "frameId": "F"}}})"))
                  .IsOk());
  client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 0, "value": [5]})"));
  std::unique_ptr<ostrel::Value> value;
  EXPECT_EQ(Outcome(view_->CallFunction("F", "function(a) { return a; }", ParseList("[5]"), &value), value), "[5]");
  EXPECT_EQ(SentParam(0, "contextId"), "7");
  EXPECT_EQ(SentParam(0, "awaitPromise"), "true");
  EXPECT_EQ(SentParam(0, "returnByValue"), "true");
  // rfind from position 0 can match only at the very start, so this is a prefix check.
  EXPECT_EQ(SentExpression(0).rfind(std::string("(") + kCallFunctionScript + ")", 0), 0u);
  // The call script's arguments are the function, its argument list and the view's w3c flag, here
  // true.
  EXPECT_THAT(SentExpression(0), EndsWith(", [function(a) { return a; }, [5], true])"));

  client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 10, "value": "stale element not found"})"));
  EXPECT_EQ(view_->CallFunction("", "f", ParseList("[]"), &value).message(),
            "stale element reference: stale element not found");
  EXPECT_EQ(view_->CallFunction("unknown", "f", ParseList("[]"), &value).message(),
            "no such execution context: frame does not have execution context");
  // The call for the unknown frame failed while its context was being looked up, so only the two
  // earlier calls were sent.
  EXPECT_EQ(client_->sent_commands().size(), 2u);
}

TEST_F(WebViewImplScriptTest, AUserScriptTravelsWithItsArgumentsToTheExecuteScriptFunction) {
  client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 0, "value": 2})"));
  std::unique_ptr<ostrel::Value> value;
  ASSERT_TRUE(view_->CallUserSyncScript("", "return arguments[0];", ParseList("[2]"), kLongTimeout, &value).IsOk());
  EXPECT_EQ(ToJson(value.get()), "2");
  // The user's script and its arguments form a single list, [script, [2]], that is handed to the
  // execute-script function; the closing true lies outside it and is the w3c flag.
  EXPECT_THAT(SentExpression(0),
              EndsWith(std::string(", [") + kExecuteScriptFunction + R"js(, ["return arguments[0];",[2]], true]))js"));
}

TEST_F(WebViewImplScriptTest, AnAsyncFunctionIsStartedThenPolledForItsOutcome) {
  struct Case {
    bool is_user_supplied;
    const char* flag;
  } cases[] = {{false, "false"}, {true, "true"}};
  for (const Case& c : cases) {
    client_->ClearSentCommands();
    // The first answer is for the call that starts the function, the second for the poll. The
    // poll's own status and value sit inside those of the call script, and both layers are removed
    // to leave "done".
    client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 0, "value": null})"));
    client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 0, "value": {"status": 0, "value": "done"}})"));
    std::unique_ptr<ostrel::Value> value;
    Status status = c.is_user_supplied ? view_->CallUserAsyncFunction("", "f", ParseList("[1]"), kLongTimeout, &value)
                                       : view_->CallAsyncFunction("", "f", ParseList("[1]"), kLongTimeout, &value);
    EXPECT_EQ(Outcome(status, value), R"("done")");
    ASSERT_EQ(client_->sent_commands().size(), 2u);
    EXPECT_THAT(SentExpression(0), EndsWith(std::string(", [") + kExecuteAsyncScript +
                                            R"(, ["return (f).apply(null, arguments);",[1],)" + c.flag + "], true])"));
    // The poll passes no arguments: it reads what the started function left in the page.
    EXPECT_THAT(SentExpression(1), EndsWith(", [" + GetAsyncResultPollFunction() + ", [], true])"));
  }
}

TEST_F(WebViewImplScriptTest, AnAsyncFunctionWithoutTimeLeftEndsAtItsFirstPoll) {
  client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 0, "value": null})"));
  // A poll answer with status 0 and no value means the function has not finished. The deadline has
  // already passed by then, so the wait ends in a timeout after one poll, and the two commands are
  // the start and that poll.
  client_->AddResponse("Runtime.evaluate", Answer(R"({"status": 0, "value": {"status": 0}})"));
  std::unique_ptr<ostrel::Value> value;
  EXPECT_EQ(view_->CallUserAsyncFunction("", "f", ParseList("[]"), ostrel::TimeDelta(), &value).message(), "timeout");
  EXPECT_EQ(client_->sent_commands().size(), 2u);
}

TEST_F(WebViewImplScriptTest, GetFrameByFunctionLooksTheFoundNodeUpAmongFrameOwners) {
  // Registers node 7 as the owner of frame F7 in the view's DOM tracker. Node 8 is never
  // announced, which makes it an element that is not a frame.
  ASSERT_TRUE(client_
                  ->DeliverEvent("DOM.setChildNodes",
                                 ParseDict(R"({"parentId": 1, "nodes": [{"nodeId": 7, "frameId": "F7"}]})"))
                  .IsOk());
  // node is the reply to DOM.requestNode, null where the view never asks for it; outcome is the
  // frame id on success and the error message otherwise.
  struct Case {
    const char* evaluated;
    const char* node;
    const char* outcome;
  } cases[] = {
      {R"({"result": {"type": "object", "subtype": "null", "value": null}})", nullptr, "no such frame"},
      {R"({"result": {"type": "object", "objectId": "o"}})", R"({"nodeId": 7})", "F7"},
      {R"({"result": {"type": "object", "objectId": "o"}})", R"({"nodeId": 8})",
       "no such frame: element is not a frame"},
  };
  for (const Case& c : cases) {
    client_->AddResponse("Runtime.evaluate", Result(c.evaluated));
    // The view asks for a node id only after an evaluation that yields an object id. A reply
    // queued for the null row would be left over and taken by the next row.
    if (c.node) client_->AddResponse("DOM.requestNode", Result(c.node));
    std::string frame;
    Status status = view_->GetFrameByFunction("", "f", ParseList("[]"), &frame);
    EXPECT_EQ(status.IsOk() ? frame : status.message(), c.outcome) << c.evaluated;
  }
}

TEST_F(WebViewImplScriptTest, GetNodeIdByElementPassesTheReferenceThroughTheIdentityFunction) {
  // The key is the one the WebDriver standard uses to mark an element reference.
  const ostrel::DictionaryValue element = ParseDict(R"({"element-6066-11e4-a52e-4f735466cecf": "abc"})");
  client_->AddResponse("Runtime.evaluate", Result(R"({"result": {"type": "object", "objectId": "o"}})"));
  client_->AddResponse("DOM.requestNode", Result(R"({"nodeId": 5})"));
  int node_id = 0;
  ASSERT_TRUE(view_->GetNodeIdByElement("", element, &node_id).IsOk());
  EXPECT_EQ(node_id, 5);
  // Ends in two flags, unlike an ordinary function call: after the w3c flag, the second asks for
  // the unwrapped return value, which is needed to get the node itself.
  EXPECT_THAT(SentExpression(0), EndsWith(std::string(", [") + kIdentityFunction +
                                          R"js(, [{"element-6066-11e4-a52e-4f735466cecf":"abc"}], true, true]))js"));

  // An undefined result has no object id, so no node is requested and no reply for one is queued.
  client_->AddResponse("Runtime.evaluate", Result(R"({"result": {"type": "undefined"}})"));
  EXPECT_EQ(view_->GetNodeIdByElement("", element, &node_id).message(),
            "no such element: no node ID for given element");
}

// A page with frame target F1 on session S1, over a scripted socket.
class FrameRoutingTest : public ScriptedSocketWebViewTest {
 protected:
  // The order matters: the view connects, the attach event is queued, and handling it creates the
  // child view, which sends commands of its own. The command count is taken last, so the tests
  // look only at what they caused.
  void SetUp() override {
    ASSERT_TRUE(ConnectView([](const std::string& method) {
                  // Every evaluation gets this same answer whichever session it goes to, so only
                  // the recorded session ids show where it ran.
                  return method == "Runtime.evaluate"
                             ? ParseDict(R"({"result": {"type": "object", "value": {"status": 0, "value": 2}}})")
                             : ostrel::DictionaryValue();
                }).IsOk());
    socket_->QueueEvent("Target.attachedToTarget",
                        ParseDict(R"({"targetInfo": {"type": "iframe", "targetId": "F1"}, "sessionId": "S1"})"));
    ASSERT_TRUE(view_->HandleReceivedEvents().IsOk());
    child_ = static_cast<WebViewImpl*>(view_->GetFrameTracker()->GetTargetForFrame("F1"));
    ASSERT_NE(child_, nullptr);
    set_up_commands_ = socket_->sent().size();
  }

  // The sessions that "Runtime.evaluate" commands after the set-up went to.
  std::vector<std::string> EvaluationSessions() {
    std::vector<std::string> sessions;
    for (size_t i = set_up_commands_; i < socket_->sent().size(); ++i) {
      const auto& command = socket_->sent()[i];
      std::string method;
      // The page's own commands carry no session id, so this placeholder stays in place for them.
      std::string session_id = "<page>";
      command->GetString("method", &method);
      command->GetString("sessionId", &session_id);
      if (method == "Runtime.evaluate") sessions.push_back(session_id);
    }
    return sessions;
  }

  // Not owned by the fixture; it can be destroyed once its target detaches, unless a WebViewHolder
  // is in scope.
  WebViewImpl* child_ = nullptr;
  size_t set_up_commands_ = 0;
};

TEST_F(FrameRoutingTest, AFrameOfAChildTargetIsEvaluatedByThatTarget) {
  std::unique_ptr<ostrel::Value> value;
  ASSERT_TRUE(view_->EvaluateScript("F1", "1 + 1", false, &value).IsOk());
  // A plain evaluation returns the answer as it stands; the function call below unpacks the same
  // answer to 2.
  EXPECT_EQ(ToJson(value.get()), R"({"status":0,"value":2})");
  ASSERT_TRUE(view_->CallFunction("F1", "f", ostrel::ListValue(), &value).IsOk());
  EXPECT_EQ(ToJson(value.get()), "2");
  std::string frame;
  // The scripted answer has no object id, so no node is found. The call is still useful here,
  // because its evaluation is the third to go to S1.
  EXPECT_EQ(view_->GetFrameByFunction("F1", "f", ostrel::ListValue(), &frame).message(), "no such frame");
  ASSERT_TRUE(view_->EvaluateScript("", "1 + 1", false, &value).IsOk());
  EXPECT_THAT(EvaluationSessions(), ElementsAre("S1", "S1", "S1", "<page>"));

  // The child's main frame runs in its target's default context.
  for (size_t i = set_up_commands_; i < socket_->sent().size(); ++i) {
    // Context 0 is expressed by leaving contextId out.
    EXPECT_FALSE(socket_->sent()[i]->FindPath("params.contextId"));
  }
}

TEST_F(FrameRoutingTest, AFrameWhoseTargetDetachedMeanwhileIsRefused) {
  // Taken before the detach event, so that child_ can still be asked whether it is detached after
  // the event is handled.
  WebViewHolder holder(child_);
  socket_->QueueEvent("Target.detachedFromTarget", ParseDict(R"({"targetId": "F1", "sessionId": "S1"})"));
  ASSERT_TRUE(view_->HandleReceivedEvents().IsOk());
  ASSERT_TRUE(child_->IsDetached());

  std::unique_ptr<ostrel::Value> value;
  EXPECT_EQ(view_->EvaluateScript("F1", "1", false, &value).message(), "target frame detached");
  std::string frame;
  EXPECT_EQ(view_->GetFrameByFunction("F1", "f", ostrel::ListValue(), &frame).message(), "target frame detached");
  // Both calls were refused before anything was sent, to the child's session or to the page's.
  EXPECT_TRUE(EvaluationSessions().empty());
}

}  // namespace
