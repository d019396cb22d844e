/*
 * Checks the page commands against a fake view that records what reaches it: DevTools commands,
 * key events and scripts. Execute() builds the parameters from JSON, runs one command and leaves
 * its answer in value_, while session_ keeps its state between calls within a test. Refusals of
 * bad pass-through and storage parameters are checked twice over, by the status and by the absence
 * of anything recorded. Fake answers are set up before the command that uses them runs.
 */
#include "velmoradriver/page_commands.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/page_web_view.h"
#include "velmoradriver/json_text.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_commands.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Yields an empty dictionary after recording the failure, so a mistyped literal fails the test
// without a null dereference.
ostrel::DictionaryValue Params(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : ostrel::DictionaryValue();
}

std::string Json(const ostrel::Value* value) { return value ? SerializeValue(*value) : "<none>"; }

// A legacy session whose current window is a PageWebView, in the frame
// "frame-3".
class PageCommandsTest : public testing::Test {
 protected:
  // The frame pushed here is what the session reports as current, so the storage tests expect
  // their scripts to run in "frame-3".
  PageCommandsTest() : session_("id", "host"), page_("w1") { session_.frame_stack.emplace_back("", "frame-3", "m"); }

  Status Execute(const WindowCommand& command, const std::string& params = "{}") {
    // Without the reset an answer left by an earlier command could pass for this one's.
    value_.reset();
    Timeout timeout;
    return command.Run(&session_, &page_, Params(params), &value_, &timeout);
  }

  Session session_;
  PageWebView page_;
  std::unique_ptr<ostrel::Value> value_;
};

TEST_F(PageCommandsTest, PassThroughRefusesBadParameters) {
  // The rows go through the checks in order: method, then params, then id. The fifth has a valid
  // id and params but names its method under "cmd", which the WebSocket form does not read.
  const struct {
    WindowCommand command;
    const char* params;
    const char* message;
  } cases[] = {
      {&ExecuteSendCommand, R"({"params":{}})", "command not passed"},
      {&ExecuteSendCommand, R"({"cmd":1,"params":{}})", "command not passed"},
      // Required even for a method without parameters.
      {&ExecuteSendCommand, R"({"cmd":"Page.enable"})", "params not passed"},
      {&ExecuteSendCommandAndGetResult, R"({"cmd":"Page.enable","params":[]})", "params not passed"},
      {&ExecuteSendCommandFromWebSocket, R"({"cmd":"Page.enable","params":{},"id":-1})", "command not passed"},
      {&ExecuteSendCommandFromWebSocket, R"({"method":"Page.enable","id":-1})", "params not passed"},
      {&ExecuteSendCommandFromWebSocket, R"({"method":"Page.enable","params":{}})", "command id must be negative"},
      {&ExecuteSendCommandFromWebSocket, R"({"method":"Page.enable","params":{},"id":0})",
       "command id must be negative"},
      {&ExecuteSendCommandFromWebSocket, R"({"method":"Page.enable","params":{},"id":4})",
       "command id must be negative"},
      {&ExecuteSendCommandFromWebSocket, R"({"method":"Page.enable","params":{},"id":"-1"})",
       "command id must be negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    Status status = Execute(c.command, c.params);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_THAT(status.message(), HasSubstr(c.message));
  }
  // Refused commands stop before the DevTools client, so nothing was sent for the whole table.
  EXPECT_THAT(page_.client().sent_commands(), IsEmpty());
}

TEST_F(PageCommandsTest, PassThroughSendsTheCommandAsGiven) {
  ASSERT_TRUE(Execute(&ExecuteSendCommand, R"({"cmd":"Page.reload","params":{"ignoreCache":true}})").IsOk());
  EXPECT_FALSE(value_);
  ASSERT_TRUE(Execute(&ExecuteSendCommandFromWebSocket, R"({"method":"Page.enable","params":{},"id":-1})").IsOk());
  EXPECT_THAT(page_.websocket_command_ids, ElementsAre(-1));

  // Both forms end at the same client, in the order they were run. The size is asserted first,
  // since the indexing below would otherwise be out of range.
  ASSERT_EQ(page_.client().sent_commands().size(), 2u);
  EXPECT_EQ(page_.client().sent_commands()[0].method, "Page.reload");
  EXPECT_EQ(SerializeValue(*page_.client().sent_commands()[0].params), R"({"ignoreCache":true})");
  EXPECT_EQ(page_.client().sent_commands()[1].method, "Page.enable");
}

TEST_F(PageCommandsTest, PassThroughAnswersTheResultOrTheBrowsersError) {
  FakeDevToolsResponse response;
  response.result.SetInteger("answer", 42);
  page_.client().AddResponse("Runtime.evaluate", std::move(response));
  ASSERT_TRUE(
      Execute(&ExecuteSendCommandAndGetResult, R"({"cmd":"Runtime.evaluate","params":{"expression":"6*7"}})").IsOk());
  EXPECT_EQ(Json(value_.get()), R"({"answer":42})");

  for (const WindowCommand& command :
       {WindowCommand(&ExecuteSendCommand), WindowCommand(&ExecuteSendCommandAndGetResult)}) {
    // Set up afresh in each round, so both forms meet the same browser error.
    page_.client().AddResponse("No.such", Status(kUnknownError, "'No.such' wasn't found"));
    Status status = Execute(command, R"({"cmd":"No.such","params":{}})");
    EXPECT_EQ(status.code(), kUnknownError);
    EXPECT_THAT(status.message(), HasSubstr("'No.such' wasn't found"));
  }
}

TEST_F(PageCommandsTest, TypeKeepsModifiersFromOneCommandToTheNext) {
  // U+E008 is Shift.
  ASSERT_TRUE(Execute(&ExecuteType, R"({"value":["\ue008"]})").IsOk());
  ASSERT_TRUE(Execute(&ExecuteType, R"({"value":["a"]})").IsOk());
  // One batch of events per command; index 1 is the batch for "a".
  ASSERT_EQ(page_.key_events.size(), 2u);
  std::vector<std::string> typed;
  for (const KeyEvent& event : page_.key_events[1]) {
    EXPECT_EQ(event.modifiers & kShiftKeyModifierMask, kShiftKeyModifierMask);
    // Just the character events are gathered; other events for the same key are checked for Shift
    // alone.
    if (event.type == kCharEventType) typed.push_back(event.modified_text);
  }
  EXPECT_THAT(typed, ElementsAre("A"));
  // Typing "a" does not release Shift; it stays held for later commands.
  EXPECT_EQ(session_.sticky_modifiers, kShiftKeyModifierMask);
}

TEST_F(PageCommandsTest, TypeRefusesWhatIsNotAListAndKeepsModifiersWhenDispatchFails) {
  Status status = Execute(&ExecuteType, R"({"value":"abc"})");
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr("'value' must be a list"));

  // The events fail to reach the page, so the Shift in this command must not count as held:
  // session_ still has 0 afterwards.
  page_.key_dispatch_status = Status(kUnknownError, "dispatch failed");
  EXPECT_EQ(Execute(&ExecuteType, R"({"value":["\ue008"]})").code(), kUnknownError);
  EXPECT_EQ(session_.sticky_modifiers, 0);
}

// Fixes the storage name in front to make a handler fit WindowCommand. Both captures are copies,
// so the command stays valid after the arguments of Bind() are gone.
WindowCommand Bind(Status (*handler)(const std::string&, Session*, WebView*, const ostrel::DictionaryValue&,
                                     std::unique_ptr<ostrel::Value>*, Timeout*),
                   const std::string& storage) {
  return [handler, storage](Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value,
                            Timeout* timeout) { return handler(storage, session, web_view, params, value, timeout); };
}

TEST_F(PageCommandsTest, StorageCommandsRunTheirScriptInTheCurrentFrame) {
  const struct {
    WindowCommand command;
    const char* params;
    const char* script;
    // "" for a script evaluated without arguments.
    const char* args;
  } cases[] = {
      {Bind(&ExecuteGetStorageKeys, "localStorage"), "{}",
       "var keys = [];var storage = localStorage;for (var i = 0; i < storage.length; i++) {  "
       "keys.push(storage.key(i));}keys",
       ""},
      {Bind(&ExecuteGetStorageItem, "sessionStorage"), R"({"key":"k"})",
       "function(key) { return sessionStorage[key]; }", R"(["k"])"},
      // The client's strings travel as arguments, never inside the script.
      {Bind(&ExecuteSetStorageItem, "localStorage"), R"({"key":"it's \"k\"","value":"');alert(1);//"})",
       "function(key, value) { localStorage[key] = value; }", R"(["it's \"k\"","');alert(1);//"])"},
      {Bind(&ExecuteRemoveStorageItem, "sessionStorage"), R"({"key":"k"})",
       "function(key) { sessionStorage.removeItem(key) }", R"(["k"])"},
      {Bind(&ExecuteClearStorage, "localStorage"), "{}", "localStorage.clear()", ""},
      {Bind(&ExecuteGetStorageSize, "sessionStorage"), "{}", "sessionStorage.length", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Leaves the record to this row alone, so that the size check below can ask for exactly one
    // script.
    page_.scripts.clear();
    page_.AddScriptAnswer(Status(kOk), std::make_unique<ostrel::Value>("answer"));
    ASSERT_TRUE(Execute(c.command, c.params).IsOk());
    EXPECT_EQ(Json(value_.get()), R"("answer")");
    ASSERT_EQ(page_.scripts.size(), 1u);
    EXPECT_EQ(page_.scripts[0].frame, "frame-3");
    EXPECT_EQ(page_.scripts[0].text, c.script);
    // An empty args starts with its terminator, which is false, and marks the rows that evaluate a
    // script instead of calling a function; they must not wait for a promise.
    if (*c.args) {
      EXPECT_EQ(SerializeValue(page_.scripts[0].args), c.args);
    } else {
      EXPECT_FALSE(page_.scripts[0].await_promise);
    }
  }
}

TEST_F(PageCommandsTest, StorageCommandsRefuseMissingStringsAndReturnScriptFailures) {
  // Setting is tried once without a key and once with a numeric value, to reach both of its
  // checks.
  const struct {
    WindowCommand command;
    const char* params;
    const char* message;
  } cases[] = {
      {Bind(&ExecuteGetStorageItem, "localStorage"), R"({})", "'key' must be a string"},
      {Bind(&ExecuteRemoveStorageItem, "localStorage"), R"({"key":3})", "'key' must be a string"},
      {Bind(&ExecuteSetStorageItem, "localStorage"), R"({"value":"v"})", "'key' must be a string"},
      {Bind(&ExecuteSetStorageItem, "localStorage"), R"({"key":"k","value":1})", "'value' must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    Status status = Execute(c.command, c.params);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_THAT(status.message(), HasSubstr(c.message));
  }
  // The strings are checked before the script is run, so not even one script was recorded.
  EXPECT_THAT(page_.scripts, IsEmpty());

  // With nothing wrong in the parameters, a failure inside the page keeps its own code instead of
  // becoming kInvalidArgument.
  page_.AddScriptAnswer(Status(kJavaScriptError, "SecurityError: access denied"));
  Status status = Execute(Bind(&ExecuteGetStorageSize, "localStorage"));
  EXPECT_EQ(status.code(), kJavaScriptError);
  EXPECT_THAT(status.message(), HasSubstr("access denied"));
}

}  // namespace
