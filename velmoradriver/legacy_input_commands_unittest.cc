/*
 * Drives the commands against a fake page that writes down the input it receives as short strings.
 * Each test sets up the session or the fake, runs commands from JSON parameters and compares the
 * recorded strings and the session's state. Session and fake live as long as one test, so commands
 * run in sequence build on each other's position, held button and scroll offsets.
 */
#include "velmoradriver/legacy_input_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/ui_events.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The text must be a JSON object, since the downcast itself checks nothing. release() hands
// ownership from the base pointer to the derived one.
std::unique_ptr<ostrel::DictionaryValue> Params(const std::string& json) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(json);
  EXPECT_TRUE(value && value->is_dict()) << json;
  return std::unique_ptr<ostrel::DictionaryValue>(static_cast<ostrel::DictionaryValue*>(value.release()));
}

// "1 b2 (4,5) m0 mask2 n1" reads as a release (1) of the right button at (4,5), with no modifiers,
// mask 2 and click count 1. Type 0 is a press and 2 a move.
std::string Describe(const MouseEvent& event) {
  return std::to_string(event.type) + " b" + std::to_string(event.button) + " (" + std::to_string(event.x) + "," +
         std::to_string(event.y) + ") m" + std::to_string(event.modifiers) + " mask" + std::to_string(event.buttons) +
         " n" + std::to_string(event.click_count);
}

// A page scrolled to (scroll_x, scroll_y) with a 100 x 50 viewport, as the
// coordinate script reports it after scrolling a point outside into the
// middle. Records the input it is sent.
class InputWebView : public StubWebView {
 public:
  InputWebView() : StubWebView("page-1") {}

  // Stands in for the scroll script without looking at its text, so the arithmetic here must stay
  // in step with the script's.
  Status CallFunction(const std::string& frame, const std::string& /*function*/, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    int x = 0, y = 0;
    args.GetInteger(0, &x);
    args.GetInteger(1, &y);
    script_frames.push_back(frame);
    // The same half-open test as in the script. Half of 100 x 50 is taken off to centre the point:
    // (500,400) scrolls the page to (450,375), and the offsets persist into the next call.
    if (x < scroll_x || x >= scroll_x + 100 || y < scroll_y || y >= scroll_y + 50) {
      scroll_x = x - 50;
      scroll_y = y - 25;
    }
    *result = ostrel::JsonReader::Read(view_reply.empty() ? "{\"view_x\":" + std::to_string(scroll_x) +
                                                                ",\"view_y\":" + std::to_string(scroll_y) +
                                                                ",\"view_width\":100,\"view_height\":50}"
                                                          : view_reply);
    // Succeeds even with a replaced reply, so the errors seen in tests come from the command's own
    // checks of that reply.
    return Status(kOk);
  }
  Status DispatchMouseEvents(const std::vector<MouseEvent>& events, const std::string& frame,
                             bool /*async_dispatch_events*/) override {
    // Events are flattened into one list, while the frame is noted once per dispatch: a double
    // click adds four events but one frame. Both are recorded even when the result is an error.
    for (const MouseEvent& event : events) mouse.push_back(Describe(event));
    mouse_frames.push_back(frame);
    return dispatch_result;
  }
  Status DispatchTouchEvents(const std::vector<TouchEvent>& events, bool /*async_dispatch_events*/) override {
    for (const TouchEvent& event : events)
      touches.push_back(std::to_string(event.type) + " (" + std::to_string(event.x) + "," + std::to_string(event.y) +
                        ")");
    return dispatch_result;
  }
  Status SynthesizeScrollGesture(int x, int y, int x_offset, int y_offset) override {
    scrolls.push_back("from (" + std::to_string(x) + "," + std::to_string(y) + ") by (" + std::to_string(x_offset) +
                      "," + std::to_string(y_offset) + ")");
    return Status(kOk);
  }

  int scroll_x = 0;
  int scroll_y = 0;
  // Replaces the script's answer when set.
  std::string view_reply;
  // Given back by mouse and touch dispatches alike; scroll gestures and the script don't use it.
  Status dispatch_result = Status(kOk);
  std::vector<std::string> script_frames;
  std::vector<std::string> mouse;
  std::vector<std::string> mouse_frames;
  std::vector<std::string> touches;
  std::vector<std::string> scrolls;
};

class LegacyInputCommandsTest : public testing::Test {
 protected:
  LegacyInputCommandsTest() : session_("id", "host") {}

  // Takes any command by its function pointer, with a fresh value and timeout for each run, and
  // checks that the command left the value empty.
  Status Run(Status (*command)(Session*, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*,
                               Timeout*),
             const std::string& params_json) {
    std::unique_ptr<ostrel::Value> value;
    Timeout timeout;
    Status status = command(&session_, &view_, *Params(params_json), &value, &timeout);
    EXPECT_FALSE(value);
    return status;
  }

  Session session_;
  InputWebView view_;
};

// The two refused moves send nothing, so only the later two are listed. Each adds (10,5) to the
// stored position, and the sticky Shift shows up as m8.
TEST_F(LegacyInputCommandsTest, OffsetMovesAddUpAndNeedBothOffsets) {
  EXPECT_EQ(Run(ExecuteMouseMove, R"({"xoffset": 10})").message(),
            "invalid argument: at least an element or offset should be set");
  EXPECT_EQ(Run(ExecuteMouseMove, R"({"xoffset": 1.5, "yoffset": 2})").code(), kInvalidArgument);
  session_.sticky_modifiers = kShiftKeyModifierMask;
  ASSERT_TRUE(Run(ExecuteMouseMove, R"({"xoffset": 10, "yoffset": 5})").IsOk());
  ASSERT_TRUE(Run(ExecuteMouseMove, R"({"xoffset": 10, "yoffset": 5})").IsOk());
  EXPECT_EQ(session_.mouse_position.x, 20);
  EXPECT_EQ(session_.mouse_position.y, 10);
  EXPECT_THAT(view_.mouse, ElementsAre("2 b5 (10,5) m8 mask0 n0", "2 b5 (20,10) m8 mask0 n0"));
}

// The position must not advance to (10,5) when the page refused the move.
TEST_F(LegacyInputCommandsTest, AFailedMoveLeavesThePointerWhereItWas) {
  view_.dispatch_result = Status(kUnknownError, "gone");
  EXPECT_EQ(Run(ExecuteMouseMove, R"({"xoffset": 10, "yoffset": 5})").message(), "unknown error: gone");
  EXPECT_EQ(session_.mouse_position.x, 0);
  EXPECT_EQ(session_.mouse_position.y, 0);
}

// Both sums leave the 32-bit range, x upwards and y downwards, and each must stop at its own
// limit.
TEST_F(LegacyInputCommandsTest, OffsetsAtTheIntegerLimitsSaturate) {
  session_.mouse_position = Point(2147483000, -2147483000);
  ASSERT_TRUE(Run(ExecuteMouseMove, R"({"xoffset": 2147483647, "yoffset": -2147483648})").IsOk());
  EXPECT_EQ(session_.mouse_position.x, 2147483647);
  // Written as a subtraction because 2147483648 doesn't fit an int before the minus sign is
  // applied.
  EXPECT_EQ(session_.mouse_position.y, -2147483647 - 1);
}

// Follows a drag and then two kinds of click. The move between press and release carries the held
// left button as b0, and the releases show masks 1, 2 and 4 for left, right and middle.
TEST_F(LegacyInputCommandsTest, ButtonCommandsSendTheirEventsAtThePointerInTheCurrentFrame) {
  session_.mouse_position = Point(3, 4);
  session_.frame_stack.emplace_back("", "frame-1", "marker");
  ASSERT_TRUE(Run(ExecuteMouseDown, "{}").IsOk());
  EXPECT_EQ(session_.pressed_mouse_button, kLeftMouseButton);
  ASSERT_TRUE(Run(ExecuteMouseMove, R"({"xoffset": 1, "yoffset": 1})").IsOk());
  ASSERT_TRUE(Run(ExecuteMouseUp, "{}").IsOk());
  EXPECT_EQ(session_.pressed_mouse_button, kNoneMouseButton);
  ASSERT_TRUE(Run(ExecuteClick, R"({"button": 2})").IsOk());
  ASSERT_TRUE(Run(ExecuteDoubleClick, R"({"button": 1})").IsOk());
  EXPECT_EQ(session_.pressed_mouse_button, kNoneMouseButton);
  EXPECT_THAT(view_.mouse, ElementsAre("0 b0 (3,4) m0 mask0 n1", "2 b0 (4,5) m0 mask0 n0", "1 b0 (4,5) m0 mask1 n1",
                                       "0 b2 (4,5) m0 mask0 n1", "1 b2 (4,5) m0 mask2 n1", "0 b1 (4,5) m0 mask0 n1",
                                       "1 b1 (4,5) m0 mask4 n1", "0 b1 (4,5) m0 mask0 n2", "1 b1 (4,5) m0 mask4 n2"));
  // Five commands make five dispatches, though nine events were sent.
  EXPECT_THAT(view_.mouse_frames, ElementsAre("frame-1", "frame-1", "frame-1", "frame-1", "frame-1"));
}

// 3 and -1 lie just outside the accepted range on either side.
TEST_F(LegacyInputCommandsTest, ButtonChoice) {
  EXPECT_EQ(Run(ExecuteClick, R"({"button": 3})").message(), "invalid argument: invalid button: 3");
  EXPECT_EQ(Run(ExecuteMouseDown, R"({"button": -1})").message(), "invalid argument: invalid button: -1");
  // Checked before the valid click below, so it shows that the refused buttons sent nothing.
  EXPECT_THAT(view_.mouse, IsEmpty());
  // A button that is not an integer is the left one.
  ASSERT_TRUE(Run(ExecuteClick, R"({"button": "right"})").IsOk());
  EXPECT_THAT(view_.mouse, ElementsAre("0 b0 (0,0) m0 mask0 n1", "1 b0 (0,0) m0 mask1 n1"));
}

// The opposite of a failed move: the button is recorded before the dispatch, so the error doesn't
// undo it.
TEST_F(LegacyInputCommandsTest, AFailedPressStillCountsTheButtonAsHeld) {
  view_.dispatch_result = Status(kUnknownError, "gone");
  EXPECT_TRUE(Run(ExecuteMouseDown, R"({"button": 2})").IsError());
  EXPECT_EQ(session_.pressed_mouse_button, kRightMouseButton);
}

// (20,30) is already visible. (500,400) scrolls the page to (450,375) and lands at (50,25).
// (510,390) is then visible without more scrolling and lands at (60,15).
TEST_F(LegacyInputCommandsTest, TouchesAreSentInTheViewportAfterScrollingThePointIntoIt) {
  ASSERT_TRUE(Run(ExecuteTouchDown, R"({"x": 20, "y": 30})").IsOk());
  // Outside the viewport: the page scrolls the point to its middle.
  ASSERT_TRUE(Run(ExecuteTouchMove, R"({"x": 500, "y": 400})").IsOk());
  ASSERT_TRUE(Run(ExecuteTouchUp, R"({"x": 510, "y": 390})").IsOk());
  EXPECT_THAT(view_.touches, ElementsAre("0 (20,30)", "2 (50,25)", "1 (60,15)"));
  EXPECT_THAT(view_.script_frames, ElementsAre("", "", ""));
  // Touches must leave the mouse position alone.
  EXPECT_EQ(session_.mouse_position.x, 0);
  EXPECT_EQ(session_.mouse_position.y, 0);
}

TEST_F(LegacyInputCommandsTest, TouchErrors) {
  EXPECT_EQ(Run(ExecuteTouchDown, R"({"y": 1})").message(), "invalid argument: 'x' must be an integer");
  EXPECT_EQ(Run(ExecuteTouchUp, R"({"x": 1, "y": "2"})").message(), "invalid argument: 'y' must be an integer");
  // A page that could not bring the point into view, or answered nonsense.
  for (const char* reply : {R"({"view_x":0,"view_y":0,"view_width":10,"view_height":10})", R"({"view_x":0})", "7"}) {
    // The replies fail in turn because (500,400) lies outside a 10 x 10 viewport, because fields
    // are absent, and because 7 is not an object.
    view_.view_reply = reply;
    EXPECT_EQ(Run(ExecuteTouchMove, R"({"x": 500, "y": 400})").message(),
              "unknown error: Failed to scroll coordinate into view")
        << reply;
  }
  // Every error above must return before a touch is dispatched.
  EXPECT_THAT(view_.touches, IsEmpty());
}

// Without an element the gesture starts at the stored (7,8), and negative distances pass through
// unchanged.
TEST_F(LegacyInputCommandsTest, TouchScrollStartsAtThePointerAndNeedsBothOffsets) {
  session_.mouse_position = Point(7, 8);
  ASSERT_TRUE(Run(ExecuteTouchScroll, R"({"xoffset": -5, "yoffset": 30})").IsOk());
  EXPECT_THAT(view_.scrolls, ElementsAre("from (7,8) by (-5,30)"));
  EXPECT_EQ(Run(ExecuteTouchScroll, R"({"yoffset": 1})").message(), "invalid argument: 'xoffset' must be an integer");
  EXPECT_EQ(Run(ExecuteTouchScroll, R"({"xoffset": 1})").message(), "invalid argument: 'yoffset' must be an integer");
}

}  // namespace
