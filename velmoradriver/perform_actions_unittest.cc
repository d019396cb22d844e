/*
 * Runs ExecutePerformActions and ExecuteReleaseActions against a web view that records input
 * events instead of sending them to a browser. A test passes JSON action sequences to Perform,
 * then checks the recorded events and, in some tests, the state kept in the session. Session and
 * web view last for one whole test, so held buttons, positions and recordings carry over from one
 * Perform to the next. Tests that index into a recording after a second command therefore either
 * clear it first or count the earlier events in.
 */
#include "velmoradriver/perform_actions.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// Answers the viewport query and records every input event it is sent.
class InputRecordingWebView : public StubWebView {
 public:
  InputRecordingWebView() : StubWebView("view") {}

  Status CallFunction(const std::string& /*frame*/, const std::string& /*function*/, const ostrel::ListValue& /*args*/,
                      std::unique_ptr<ostrel::Value>* result) override {
    // The same size is returned whatever function is called, so this stub suits code whose script
    // calls ask for nothing but the viewport. The bounds test relies on these two numbers.
    auto size = std::make_unique<ostrel::DictionaryValue>();
    size->SetInteger("view_width", 800);
    size->SetInteger("view_height", 600);
    *result = std::move(size);
    return Status(kOk);
  }
  Status DispatchMouseEvents(const std::vector<MouseEvent>& events, const std::string& /*frame*/,
                             bool /*async_dispatch_events*/) override {
    mouse.insert(mouse.end(), events.begin(), events.end());
    return Status(kOk);
  }
  Status DispatchTouchEvents(const std::vector<TouchEvent>& events, bool /*async_dispatch_events*/) override {
    // Kept apart from touch_batches because the two dispatch methods serve different paths in
    // these tests: ticks of a command arrive as multi-point batches, while the touch end sent by a
    // release arrives here.
    touch_releases.insert(touch_releases.end(), events.begin(), events.end());
    return Status(kOk);
  }
  Status DispatchTouchEventWithMultiPoints(const std::vector<TouchEvent>& events,
                                           bool /*async_dispatch_events*/) override {
    // Empty batches are dropped, so the size of touch_batches counts the dispatches that carried
    // at least one point, not the ticks.
    if (!events.empty()) touch_batches.push_back(events);
    return Status(kOk);
  }
  Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool /*async_dispatch_events*/) override {
    keys.insert(keys.end(), events.begin(), events.end());
    return Status(kOk);
  }

  // Events are appended in the order of arrival over all commands of a test, until the test clears
  // them.
  std::vector<MouseEvent> mouse;
  std::vector<std::vector<TouchEvent>> touch_batches;
  std::vector<TouchEvent> touch_releases;
  std::vector<KeyEvent> keys;
};

class PerformActionsTest : public testing::Test {
 protected:
  // The session is put in W3C mode and registered as the current one before a test body runs. The
  // destructor unregisters it, since the registered pointer would otherwise outlive session_,
  // which is destroyed right after the destructor's body.
  PerformActionsTest() : session_("id", "host") {
    session_.w3c = true;
    SetCurrentSession(&session_);
  }
  ~PerformActionsTest() override { SetCurrentSession(nullptr); }

  Status Perform(const std::string& actions_json) {
    // Callers pass just the array of input sources; it is wrapped here into the object with the
    // "actions" key that the command takes as its parameters.
    auto params = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(R"({"actions":)" + actions_json + "}"));
    EXPECT_TRUE(params) << actions_json;
    std::unique_ptr<ostrel::Value> value;
    Timeout timeout;
    return ExecutePerformActions(&session_, &web_view_, *params, &value, &timeout);
  }

  Status Release() {
    std::unique_ptr<ostrel::Value> value;
    Timeout timeout;
    return ExecuteReleaseActions(&session_, &web_view_, ostrel::DictionaryValue(), &value, &timeout);
  }

  // Returns the source's stored state as JSON text, so that a test can compare all its fields at
  // once. "none" means that the table holds no dictionary for the id, and it cannot be mistaken
  // for a state, which starts with a brace.
  std::string StateOf(const std::string& id) {
    const ostrel::DictionaryValue* state = nullptr;
    if (!session_.input_state_table.GetDictionaryWithoutPathExpansion(id, &state)) return "none";
    std::string json;
    ostrel::JsonWriter::Write(*state, &json);
    return json;
  }

  Session session_;
  InputRecordingWebView web_view_;
};

TEST_F(PerformActionsTest, MoveThenClick) {
  ASSERT_TRUE(Perform(R"([{"type":"pointer","id":"m","actions":[{"type":"pointerMove","x":10,"y":20},
      {"type":"pointerDown","button":0},{"type":"pointerUp","button":0}]}])")
                  .IsOk());
  // One event for each action: the move, the press and the release.
  ASSERT_EQ(3u, web_view_.mouse.size());
  EXPECT_EQ(kMovedMouseEventType, web_view_.mouse[0].type);
  EXPECT_EQ(kPressedMouseEventType, web_view_.mouse[1].type);
  EXPECT_EQ(1, web_view_.mouse[1].click_count);
  // The buttons field tells what was held before the event. The press therefore reports 0 and the
  // release still reports 1, the left button it is about to let go.
  EXPECT_EQ(0, web_view_.mouse[1].buttons);
  EXPECT_EQ(kReleasedMouseEventType, web_view_.mouse[2].type);
  EXPECT_EQ(1, web_view_.mouse[2].click_count);
  EXPECT_EQ(1, web_view_.mouse[2].buttons);
  EXPECT_EQ(10, web_view_.mouse[2].x);
  EXPECT_EQ(20, web_view_.mouse[2].y);
  // The release clears the pressed bits but keeps the position, from which a later command goes
  // on.
  EXPECT_EQ(R"({"id":"m","pressed":0,"subtype":"mouse","x":10,"y":20})", StateOf("m"));
}

TEST_F(PerformActionsTest, ClickCountsWithinOneCommandOnly) {
  const std::string two_clicks = R"([{"type":"pointer","id":"m","actions":[{"type":"pointerMove","x":5,"y":5},
      {"type":"pointerDown","button":0},{"type":"pointerUp","button":0},
      {"type":"pointerDown","button":0},{"type":"pointerUp","button":0}]}])";
  ASSERT_TRUE(Perform(two_clicks).IsOk());
  // Index 0 is the move, so the presses are at 1 and 3 and the releases at 2 and 4. The second
  // press at the same spot raises the click count to 2, and its release repeats that count.
  ASSERT_EQ(5u, web_view_.mouse.size());
  EXPECT_EQ(2, web_view_.mouse[3].click_count);
  EXPECT_EQ(2, web_view_.mouse[4].click_count);

  // Without this, index 0 below would still be the move of the first command.
  web_view_.mouse.clear();
  const std::string one_click = R"([{"type":"pointer","id":"m","actions":[
      {"type":"pointerDown","button":0},{"type":"pointerUp","button":0}]}])";
  // A new command starts from the source's state, where nothing is held.
  ASSERT_TRUE(Perform(one_click).IsOk());
  EXPECT_EQ(1, web_view_.mouse[0].click_count);
}

TEST_F(PerformActionsTest, MiddleAndRightButtonsKeepTheirIdentity) {
  ASSERT_TRUE(Perform(R"([{"type":"pointer","id":"m","actions":[{"type":"pointerDown","button":1}]}])").IsOk());
  // Two numberings meet here. Action button 1 is stored as pressed value 2, while the DevTools
  // events of the next command report the same held button as 4. No move came first, so the
  // position is still 0,0.
  EXPECT_EQ(R"({"id":"m","pressed":2,"subtype":"mouse","x":0,"y":0})", StateOf("m"));
  // The next command sees the middle button (DevTools bit 4) held.
  ASSERT_TRUE(Perform(R"([{"type":"pointer","id":"m","actions":[{"type":"pointerMove","x":3,"y":3},
      {"type":"pointerUp","button":1}]}])")
                  .IsOk());
  // The recording was not cleared: index 0 is the press of the first command, 1 the move and 2 the
  // release.
  ASSERT_EQ(3u, web_view_.mouse.size());
  EXPECT_EQ(4, web_view_.mouse[1].buttons);
  EXPECT_EQ(4, web_view_.mouse[2].buttons);
  EXPECT_EQ(kMiddleMouseButton, web_view_.mouse[2].button);
  EXPECT_EQ(R"({"id":"m","pressed":0,"subtype":"mouse","x":3,"y":3})", StateOf("m"));
}

// The limits themselves are still inside, so 800,600 is accepted while 801, 601 and -1 are
// refused. All cases share the id "p" and with it the stored position, so their order matters: the
// first leaves x at 800, and adding 2147483647 to a position like that exceeds a 32-bit int. That
// sum must count as out of bounds too.
TEST_F(PerformActionsTest, TargetsOutsideTheViewportAreRefused) {
  struct Case {
    const char* move;
    StatusCode code;
  } cases[] = {
      {R"({"type":"pointerMove","x":800,"y":600})", kOk},
      {R"({"type":"pointerMove","x":801,"y":0})", kMoveTargetOutOfBounds},
      {R"({"type":"pointerMove","x":0,"y":601})", kMoveTargetOutOfBounds},
      {R"({"type":"pointerMove","x":-1,"y":0})", kMoveTargetOutOfBounds},
      {R"({"type":"pointerMove","x":2147483647,"y":0,"origin":"pointer"})", kMoveTargetOutOfBounds},
  };
  for (const Case& c : cases) {
    Status status = Perform(std::string(R"([{"type":"pointer","id":"p","actions":[)") + c.move + "]}]");
    EXPECT_EQ(c.code, status.code()) << c.move;
  }
}

TEST_F(PerformActionsTest, PointerOriginAddsThePosition) {
  ASSERT_TRUE(Perform(R"([{"type":"pointer","id":"m","actions":[{"type":"pointerMove","x":10,"y":20},
      {"type":"pointerMove","x":5,"y":0,"origin":"pointer"}]}])")
                  .IsOk());
  // 10 + 5 gives 15 and 20 + 0 gives 20; the recorded events carry viewport positions, not
  // offsets.
  EXPECT_EQ(15, web_view_.mouse[1].x);
  EXPECT_EQ(20, web_view_.mouse[1].y);
}

TEST_F(PerformActionsTest, RepeatedIdsAndParseFailures) {
  Status status = Perform(R"([{"type":"key","id":"k","actions":[{"type":"keyDown","value":"a"}]},
      {"type":"key","id":"k","actions":[{"type":"keyUp","value":"a"}]}])");
  // The repeat is noticed after the first sequence has been handled, and the failure does not take
  // back what was already sent.
  EXPECT_EQ("invalid argument: 'id' already exists", status.message());
  EXPECT_EQ(1u, web_view_.keys.size());  // the first sequence's keyDown went out

  // The id from the failed command is accepted again, because repeats are refused within one
  // command and not across commands. What fails is the two-character value, and its message is
  // nested in an outer one, hence the search for "from".
  status = Perform(R"([{"type":"key","id":"k","actions":[{"type":"keyDown","value":"ab"}]}])");
  EXPECT_EQ(kInvalidArgument, status.code());
  EXPECT_NE(std::string::npos, status.message().find("from invalid argument: 'value' must be a single"));
  // Value and timeout are null here, so the check of "actions" has to come before either of them
  // is used.
  EXPECT_EQ("invalid argument: 'actions' must be an array",
            ExecutePerformActions(&session_, &web_view_, ostrel::DictionaryValue(), nullptr, nullptr).message());
}

TEST_F(PerformActionsTest, ShiftStaysStickyUntilReleased) {
  // The raw string leaves the escape to the JSON reader. U+E008 is WebDriver's code for Shift.
  ASSERT_TRUE(Perform(R"([{"type":"key","id":"k","actions":[{"type":"keyDown","value":"\uE008"}]}])").IsOk());
  EXPECT_EQ(kShiftKeyModifierMask, session_.sticky_modifiers);
  ASSERT_TRUE(Perform(R"([{"type":"pointer","id":"m","actions":[{"type":"pointerDown","button":0}]}])").IsOk());
  // The second command has no key source, so the modifier on its mouse event can come only from
  // what the session kept.
  EXPECT_EQ(kShiftKeyModifierMask, web_view_.mouse.back().modifiers);
  ASSERT_TRUE(Release().IsOk());
  EXPECT_EQ(0, session_.sticky_modifiers);
}

TEST_F(PerformActionsTest, ReleaseUndoesNewestFirstAndOnlyOnce) {
  // Two ticks: Return goes down in the first and the right button in the second, with a pause
  // filling the other source's slot.
  ASSERT_TRUE(Perform(R"([{"type":"key","id":"k","actions":[{"type":"keyDown","value":"\uE006"},{"type":"pause"}]},
      {"type":"pointer","id":"m","actions":[{"type":"pause"},{"type":"pointerDown","button":2}]}])")
                  .IsOk());
  // Drops the presses, so that the counts below cover the release alone.
  web_view_.mouse.clear();
  web_view_.keys.clear();
  ASSERT_TRUE(Release().IsOk());
  ASSERT_EQ(1u, web_view_.mouse.size());
  EXPECT_EQ(kReleasedMouseEventType, web_view_.mouse[0].type);
  EXPECT_EQ(kRightMouseButton, web_view_.mouse[0].button);
  // Return is held under its own name although its event is called Enter.
  ASSERT_EQ(1u, web_view_.keys.size());
  EXPECT_EQ(kKeyUpEventType, web_view_.keys[0].type);
  EXPECT_EQ(13, web_view_.keys[0].key_code);
  // A release also empties the cancel list and the state table. That is why the second Release
  // below finds nothing to undo and sends no events.
  EXPECT_TRUE(session_.input_cancel_list.empty());
  EXPECT_EQ("none", StateOf("k"));

  web_view_.mouse.clear();
  web_view_.keys.clear();
  ASSERT_TRUE(Release().IsOk());
  EXPECT_TRUE(web_view_.mouse.empty() && web_view_.keys.empty());
}

TEST_F(PerformActionsTest, TouchesOfOneTickGoOutTogether) {
  ASSERT_TRUE(Perform(R"([
      {"type":"pointer","id":"t1","parameters":{"pointerType":"touch"},"actions":[
          {"type":"pointerMove","x":1,"y":1},{"type":"pointerDown"},{"type":"pointerUp"}]},
      {"type":"pointer","id":"t2","parameters":{"pointerType":"touch"},"actions":[
          {"type":"pointerMove","x":2,"y":2},{"type":"pointerDown"},{"type":"pause"}]}])")
                  .IsOk());
  // The moves before any press add no point; then one batch per tick.
  ASSERT_EQ(2u, web_view_.touch_batches.size());
  // The second tick presses both fingers, which gives one batch of two points. The ids 0 and 1
  // follow the order of the sources.
  ASSERT_EQ(2u, web_view_.touch_batches[0].size());
  EXPECT_EQ(kTouchStart, web_view_.touch_batches[0][0].type);
  EXPECT_EQ(0, web_view_.touch_batches[0][0].id);
  EXPECT_EQ(1, web_view_.touch_batches[0][1].id);
  ASSERT_EQ(2u, web_view_.touch_batches[1].size());
  EXPECT_EQ(kTouchEnd, web_view_.touch_batches[1][0].type);
  // In the third tick t1 lifts while t2 pauses. The finger still down is sent along as a move, so
  // the batch has two points although one of them changed.
  EXPECT_EQ(kTouchMove, web_view_.touch_batches[1][1].type);

  ASSERT_TRUE(Release().IsOk());
  ASSERT_EQ(1u, web_view_.touch_releases.size());  // only t2 is still down
  EXPECT_EQ(kTouchEnd, web_view_.touch_releases[0].type);
  // An x of 2 identifies the point as that of t2, since t1 was at 1.
  EXPECT_EQ(2, web_view_.touch_releases[0].x);
}

TEST_F(PerformActionsTest, AStateOfAnotherShapeIsRefusedNotRead) {
  ASSERT_TRUE(Perform(R"([{"type":"pointer","id":"s","actions":[{"type":"pointerDown","button":0}]}])").IsOk());
  // A key source with the same id replaces the state the cancel list names.
  Status status = Perform(R"([{"type":"key","id":"s","actions":[]},
      {"type":"pointer","id":"s","actions":[{"type":"pointerUp","button":0}]}])");
  // The id is repeated within this command as well, yet the code differs from the invalid argument
  // that a plain repeat gives, so the mismatch of the state's kind is found first.
  EXPECT_EQ(kUnknownError, status.code());
  ASSERT_TRUE(Release().IsOk());
  // The one event is the press of the first command. Neither the refused pointerUp nor the release
  // sent anything for a state that no longer belongs to a pointer.
  EXPECT_EQ(1u, web_view_.mouse.size());
}

}  // namespace
