/*
 * Runs the click, tap, flick and clear handlers against a fake page and checks which input events
 * and scripts they produce. The fixture installs Respond as the page, which answers script calls
 * from the fields of element_, so a test describes an element first and then calls Run. The view
 * records dispatched events in input and executed functions in scripts; both accumulate until a
 * test clears them. Most expectations compare these records as text, so the order of events is
 * checked along with their coordinates.
 */
#include "velmoradriver/element_click_commands.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/fakes/element_page_web_view.h"
#include "tests/fakes/stub_browser.h"
#include "velmoradriver/element_commands.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/scripts/injected_scripts.h"
#include "velmoradriver/session.h"
#include "velmoradriver/ui_events.h"

namespace {

using Answer = ElementPageWebView::Answer;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The id that Run passes by default; the page's answers do not depend on it.
constexpr char kId[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Must match the handler's script text exactly, since the tests recognise the event loop turn by
// comparing strings.
constexpr char kTurn[] = "() => new Promise(resolve => setTimeout(resolve, 0))";

// The text must be a JSON object: the parsed value is dereferenced and its dictionary moved out
// without a check.
ostrel::DictionaryValue Params(const std::string& json) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(json);
  return std::move(value->GetDict());
}

class TouchBrowser : public StubBrowser {
 public:
  bool HasTouchScreen() const override { return touch_screen; }
  // Off by default, so a test sees the refusals and the touch fallback until it sets this through
  // browser_.
  bool touch_screen = false;
};

// An element "tag" of type "type" (JSON), 20 x 10, scrolled to (100, 200) in
// the viewport, so that clicks aim at (110, 205).
struct Element {
  // Put between quotes by Respond to form a JSON string, so it is written here without them.
  std::string tag = "div";
  // Sent to the page's caller as it stands, so a real type carries its own quotes, as in
  // "\"file\"", while null stands for an absent attribute.
  std::string type = "null";
  // Whether the option belongs to a select where choosing it again unselects it.
  bool togglable = false;
  bool content_editable = false;
  bool read_only = false;
  bool displayed = true;
};

class ElementClickCommandsTest : public testing::Test {
 protected:
  // The session takes ownership of the browser, so the raw pointer is saved before the move. The
  // responder captures this and reads element_ at call time, which lets a test change the element
  // between runs without installing a new responder.
  ElementClickCommandsTest() : session_("id", "host") {
    session_.w3c = true;
    auto browser = std::make_unique<TouchBrowser>();
    browser_ = browser.get();
    session_.browser = std::move(browser);
    SetCurrentSession(&session_);
    view_.respond = [this](const std::string& text, const std::string& /*args*/) { return Respond(text); };
  }
  // The destructor body runs before the members are destroyed, so the current session is cleared
  // while session_ still exists.
  ~ElementClickCommandsTest() override { SetCurrentSession(nullptr); }

  // Picks the answer by comparing the whole function text, with a substring search for the tag
  // name as the last resort. Functions with no entry, such as the click and clear atoms and the
  // event loop turn, get null and count as successful.
  Answer Respond(const std::string& text) {
    auto boolean = [](bool b) { return Answer(b ? "true" : "false"); };
    if (text == JoinAtom(kGetAttributeAtom)) return Answer(element_.type);
    if (text == kIsOptionElementToggleableScript) return boolean(element_.togglable);
    if (text == "element => element.isContentEditable") return boolean(element_.content_editable);
    if (text == "function(elem, name) { return elem[name] }") return boolean(element_.read_only);
    if (text == JoinAtom(kIsDisplayedAtom)) return boolean(element_.displayed);
    // The element is reported as selected in every test that keeps this responder, which is what
    // makes a togglable option become unselected.
    if (text == JoinAtom(kIsSelectedAtom)) return Answer("true");
    // The middle of this region is (10, 5); added to the location (100, 200) below, it gives the
    // (110, 205) seen in the events.
    if (text == kGetElementRegionScript) return Answer(R"({"left": 0, "top": 0, "width": 20, "height": 10})");
    if (text == JoinAtom(kGetLocationInViewAtom)) return Answer(R"({"x": 100, "y": 200})");
    if (text == JoinAtom(kIsElementClickableAtom)) return Answer(R"({"clickable": true})");
    // The atoms mention tag names too: this one is looked for last.
    if (text.find("tagName") != std::string::npos) return Answer("\"" + element_.tag + "\"");
    return Answer("null");
  }

  // Runs the handler with the fixture's session and view. These commands have no result, so
  // anything other than an unset or none value fails the test, on error paths too.
  Status Run(const ElementCommand& handler, const std::string& params = "{}", const std::string& id = kId) {
    std::unique_ptr<ostrel::Value> value;
    const Status status = handler.Run(&session_, &view_, id, Params(params), &value);
    EXPECT_FALSE(value && !value->is_none());
    return status;
  }

  // The functions the page ran, without their arguments.
  std::vector<std::string> Functions() const {
    std::vector<std::string> functions;
    // A recorded script is the function, a bar and its arguments. The cut is made at the last bar
    // because JavaScript may contain bars of its own, as in "||".
    for (const std::string& script : view_.scripts) functions.push_back(script.substr(0, script.rfind('|')));
    return functions;
  }

  Session session_;
  // Owned by session_.browser; valid as long as the session keeps that browser.
  TouchBrowser* browser_;
  ElementPageWebView view_;
  Element element_;
};

TEST_F(ElementClickCommandsTest, AClickMovesPressesAndReleasesWithTheStickyModifiers) {
  // The shift mask shows up as m8 in all three events below.
  session_.sticky_modifiers = kShiftKeyModifierMask;
  ASSERT_TRUE(Run(ExecuteClickElement).IsOk());
  EXPECT_THAT(view_.input, ElementsAre("mouse 2 b5 (110,205) m8 buttons0 n0", "mouse 0 b0 (110,205) m8 buttons0 n1",
                                       "mouse 1 b0 (110,205) m8 buttons1 n1"));
  EXPECT_EQ(session_.mouse_position.x, 110);
  EXPECT_EQ(session_.mouse_position.y, 205);

  // A click the browser refuses leaves the mouse where it was.
  session_.mouse_position = Point(1, 1);
  // Makes the dispatch of input fail, so the handler must return that error and must not store the
  // new position.
  view_.input_status = Status(kUnknownError, "gone");
  EXPECT_EQ(Run(ExecuteClickElement).code(), kUnknownError);
  EXPECT_EQ(session_.mouse_position.x, 1);
}

TEST_F(ElementClickCommandsTest, AClickAnswersOnceThePageHasTurnedItsEventLoop) {
  ASSERT_TRUE(Run(ExecuteClickElement).IsOk());
  // The turn has to be the last script, after the input events, so that handlers queued by the
  // click can run before the command answers.
  EXPECT_EQ(Functions().back(), kTurn);

  // A dialog that the click opened holds the page: the click has happened all
  // the same.
  view_.respond = [this](const std::string& text, const std::string& /*args*/) {
    // Only the turn fails here; the other scripts still get their usual answers, so the error can
    // come from nowhere else.
    return text == kTurn ? Answer(Status(kUnexpectedAlertOpen, "{Alert text : hi}")) : Respond(text);
  };
  EXPECT_TRUE(Run(ExecuteClickElement).IsOk());
  // Three events from the first click and three from the second: the alert did not stop the input.
  EXPECT_EQ(view_.input.size(), 6u);
}

TEST_F(ElementClickCommandsTest, AnOptionIsChosenTheWayItsSelectTakesChoices) {
  // The option is selected: a multiple select unselects it, a single one
  // selects it again.
  element_.tag = "option";
  // The last argument of the click atom is the state wanted afterwards. With the option already
  // selected, a togglable one gets false and a single choice gets true.
  for (bool togglable : {true, false}) {
    SCOPED_TRACE(togglable);
    element_.togglable = togglable;
    // Dropped so that the checks below look at this round's scripts.
    view_.scripts.clear();
    ASSERT_TRUE(Run(ExecuteClickElement).IsOk());
    EXPECT_EQ(Functions().back(), JoinAtom(kClickAtom));
    EXPECT_THAT(view_.scripts.back(), testing::EndsWith(togglable ? ",false]" : ",true]"));
  }
  // Options are chosen by script, so no mouse event is sent and the stored mouse position keeps
  // its initial 0.
  EXPECT_THAT(view_.input, IsEmpty());
  EXPECT_EQ(session_.mouse_position.x, 0);
}

TEST_F(ElementClickCommandsTest, FileInputsAreRefusedInAnyCase) {
  element_.tag = "input";
  // The mixed-case spelling checks that the type is compared without regard to case.
  for (const char* type : {R"("file")", R"("FiLe")"}) {
    element_.type = type;
    const Status status = Run(ExecuteClickElement);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_EQ(status.message(), "invalid argument: ");
  }
  EXPECT_THAT(view_.input, IsEmpty());
  // An input without a type attribute is clicked with the mouse like any other element, giving the
  // usual three events.
  element_.type = "null";
  ASSERT_TRUE(Run(ExecuteClickElement).IsOk());
  EXPECT_EQ(view_.input.size(), 3u);
}

TEST_F(ElementClickCommandsTest, TapsAreGesturesOnATouchScreenAndTouchesElsewhere) {
  // The browser starts without a touch screen, so the tap is sent as a touch start and a touch end
  // at the same point.
  ASSERT_TRUE(Run(ExecuteTap).IsOk());
  EXPECT_THAT(view_.input, ElementsAre("touch 0 (110,205)", "touch 1 (110,205)"));

  // Without a touch screen, double taps and long presses are refused before
  // the element is looked at.
  for (const ElementCommand& gesture : {ElementCommand(ExecuteTouchDoubleTap), ElementCommand(ExecuteTouchLongPress)}) {
    EXPECT_EQ(Run(gesture, "{}", "unknown").code(), kUnknownCommand);
  }
  EXPECT_EQ(Run(ExecuteTouchDoubleTap).message(), "unknown command: Double tap command requires Halvex 44+");
  EXPECT_EQ(Run(ExecuteTouchLongPress).message(), "unknown command: Long press command requires Halvex 44+");

  browser_->touch_screen = true;
  view_.input.clear();
  ASSERT_TRUE(Run(ExecuteTap).IsOk());
  ASSERT_TRUE(Run(ExecuteTouchDoubleTap).IsOk());
  ASSERT_TRUE(Run(ExecuteTouchLongPress).IsOk());
  // One gesture event per command; the double tap differs by its count of 2 and the long press by
  // its long mark.
  EXPECT_THAT(view_.input, ElementsAre("tap (110,205) n1", "tap (110,205) n2", "tap (110,205) n1 long"));
}

TEST_F(ElementClickCommandsTest, AFlickMovesThirtyTimesPerSecondOfTravel) {
  // The distance is 500 (a 300-400-500 triangle), so at speed 500 the travel lasts one second and
  // makes 30 moves. With the touch start and the touch end that is 32 events.
  ASSERT_TRUE(Run(ExecuteTouchFlick, R"({"xoffset": 300, "yoffset": 400, "speed": 500})").IsOk());
  ASSERT_EQ(view_.input.size(), 32u);
  EXPECT_EQ(view_.input[0], "touch 0 (110,205)");
  // Steps of (10, 13.33), the first move at the start.
  EXPECT_EQ(view_.input[1], "touch 2 (110,205)");
  EXPECT_EQ(view_.input[2], "touch 2 (120,218)");
  // The thirtieth move is 29 steps from the start: 110 + 290 = 400 and 205 + 386.67 = 591.67, cut
  // to 591. The release then lands on the full offset, (410, 605).
  EXPECT_EQ(view_.input[30], "touch 2 (400,591)");
  EXPECT_EQ(view_.input[31], "touch 1 (410,605)");
}

// A zero distance gives no moves and must not divide by itself. In the second case the distance is
// about 65536 and one move covers 900000 / 30 = 30000, so two moves fit. In the third, 10 * 30 /
// 1000 is below one, leaving just the start and the end.
TEST_F(ElementClickCommandsTest, FlicksBeyondThirtyTwoBitSquaresAndNoMovesEndAtTheOffset) {
  struct Case {
    const char* params;
    std::vector<std::string> input;
  } cases[] = {
      {R"({"xoffset": 0, "yoffset": 0, "speed": 1})", {"touch 0 (110,205)", "touch 1 (110,205)"}},
      // The squares of 46341 exceed 32 bits; 2 moves of (21213, 21213).
      {R"({"xoffset": 46341, "yoffset": 46341, "speed": 900000})",
       {"touch 0 (110,205)", "touch 2 (110,205)", "touch 2 (21323,21418)", "touch 1 (46451,46546)"}},
      // Faster than one move's worth of travel.
      {R"({"xoffset": -10, "yoffset": 0, "speed": 1000})", {"touch 0 (110,205)", "touch 1 (100,205)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    view_.input.clear();
    ASSERT_TRUE(Run(ExecuteTouchFlick, c.params).IsOk());
    EXPECT_EQ(view_.input, c.input);
  }
}

// The 1801 case sits one above the limit: 1801 * 30 / 30 = 1801 moves. The last case makes 30
// moves and passes that limit, but 110 + 2147483647 does not fit in a 32-bit coordinate.
TEST_F(ElementClickCommandsTest, BadFlicksAreRefusedBeforeAnyTouch) {
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"yoffset": 1, "speed": 1})", "'xoffset' must be an integer"},
      {R"({"xoffset": 1, "speed": 1})", "'yoffset' must be an integer"},
      {R"({"xoffset": 1, "yoffset": 1.5, "speed": 1})", "'yoffset' must be an integer"},
      {R"({"xoffset": 1, "yoffset": 1})", "'speed' must be an integer"},
      {R"({"xoffset": 1, "yoffset": 1, "speed": 0})", "'speed' must be a positive integer"},
      {R"({"xoffset": 1, "yoffset": 1, "speed": -5})", "'speed' must be a positive integer"},
      // 1.2 million moves would take 11 hours; the limit is one minute.
      {R"({"xoffset": 40000, "yoffset": 0, "speed": 1})",
       "a flick makes at most 1800 moves: 'speed' is too low for the distance"},
      {R"({"xoffset": 1801, "yoffset": 0, "speed": 30})",
       "a flick makes at most 1800 moves: 'speed' is too low for the distance"},
      {R"({"xoffset": 2147483647, "yoffset": 0, "speed": 2147483647})",
       "the flick ends outside the range of coordinates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const Status status = Run(ExecuteTouchFlick, c.params);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + c.message);
  }
  EXPECT_THAT(view_.input, IsEmpty());
}

// An input is judged by its type, in any case, and then by read-only. The editable div is cleared
// although the page would report it read-only, so that flag does not count for content-editable
// elements.
TEST_F(ElementClickCommandsTest, ClearTakesEditableElementsThatAreNotReadOnly) {
  struct Case {
    const char* tag;
    const char* type;
    bool content_editable;
    bool read_only;
    bool cleared;
  } cases[] = {
      {"input", R"("TEXT")", false, false, true},
      {"input", "null", false, false, false},
      {"input", R"("checkbox")", false, false, false},
      {"input", R"("date")", false, true, false},
      {"textarea", "null", false, false, true},
      {"textarea", "null", false, true, false},
      {"div", "null", true, true, true},
      {"div", "null", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.type + (c.content_editable ? " editable" : "") +
                 (c.read_only ? " read-only" : ""));
    element_ = {c.tag, c.type, false, c.content_editable, c.read_only, true};
    // Without this, the clear atom from an earlier case would make the check for its absence fail.
    view_.scripts.clear();
    const Status status = Run(ExecuteClearElement);
    if (c.cleared) {
      EXPECT_TRUE(status.IsOk()) << status.message();
      EXPECT_EQ(Functions().back(), JoinAtom(kClearAtom));
    } else {
      EXPECT_EQ(status.code(), kInvalidElementState);
      EXPECT_EQ(status.message(), "invalid element state: ");
      EXPECT_THAT(Functions(), Not(Contains(JoinAtom(kClearAtom))));
    }
  }
}

TEST_F(ElementClickCommandsTest, ClearWaitsUpToTheImplicitWaitForTheElementToShow) {
  element_.tag = "textarea";
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  // The page reports the element as hidden for the first 120 ms. With an implicit wait of one
  // second the command has to ask again until the answer changes.
  view_.respond = [&](const std::string& text, const std::string& /*args*/) {
    if (text == JoinAtom(kIsDisplayedAtom)) {
      return Answer(ostrel::TimeTicks::Now() - start >= ostrel::TimeDelta::FromMilliseconds(120) ? "true" : "false");
    }
    return Respond(text);
  };
  session_.implicit_wait = ostrel::TimeDelta::FromSeconds(1);
  EXPECT_TRUE(Run(ExecuteClearElement).IsOk());

  element_.displayed = false;
  // Replaces the responder that refers to the local start time and goes back to the fixed answers,
  // where displayed is now false.
  view_.respond = [this](const std::string& text, const std::string& /*args*/) { return Respond(text); };
  session_.implicit_wait = ostrel::TimeDelta();
  view_.scripts.clear();
  EXPECT_EQ(Run(ExecuteClearElement).code(), kElementNotVisible);
  const std::vector<std::string> functions = Functions();
  // With no implicit wait, visibility is asked once and the command fails without a retry.
  EXPECT_EQ(std::count(functions.begin(), functions.end(), JoinAtom(kIsDisplayedAtom)), 1);
}

}  // namespace
