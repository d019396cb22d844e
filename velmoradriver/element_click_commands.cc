// The element commands that act through simulated input or change the
// element's content: click, the legacy touch gestures on an element, and
// clear.

#include "velmoradriver/element_click_commands.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/element_commands.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/session.h"
#include "velmoradriver/ui_events.h"
#include "velmoradriver/version.h"

namespace {

// The property also holds for an element that inherits editing from an ancestor, which its own
// attribute would not show.
constexpr char kIsContentEditableFunction[] = "element => element.isContentEditable";
// Resolves on a later turn of the page's event loop than the timers that the
// handlers of a click set with no delay.
constexpr char kEventLoopTurnFunction[] = "() => new Promise(resolve => setTimeout(resolve, 0))";

// A flick moves 30 times per second of travel, 33 ms apart.
constexpr int kFlickMovesPerSecond = 30;
// Thirty moves thus take 990 ms plus the time of their dispatch, close to the second they stand
// for.
const ostrel::TimeDelta kFlickMoveInterval = ostrel::TimeDelta::FromMilliseconds(33);
// One minute of flicking: a slow flick over a long way would otherwise hold
// the session for hours.
constexpr int kMaxFlickMoves = 60 * kFlickMovesPerSecond;

const ostrel::TimeDelta kClearVisibilityPollInterval = ostrel::TimeDelta::FromMilliseconds(50);

// The element's "type" attribute, lower-cased; empty when it has none.
Status GetLowerCaseInputType(Session* session, WebView* web_view, const std::string& element_id, std::string* type) {
  std::unique_ptr<ostrel::Value> value;
  Status status = GetElementAttributeValue(session, web_view, element_id, "type", &value);
  if (status.IsError()) return status;
  // A missing value and one that is not a string both count as no type.
  const std::string* text = value ? value->GetIfString() : nullptr;
  *type = text ? ostrel::ToLowerASCII(*text) : std::string();
  return Status(kOk);
}

// An option is chosen the way its select takes choices, without the mouse.
Status ClickOption(Session* session, WebView* web_view, const std::string& element_id) {
  // A togglable option is flipped, so a second click undoes the first. Any other is set to
  // selected, so clicking it again leaves it chosen.
  bool is_togglable = false;
  Status status = IsOptionElementTogglable(session, web_view, element_id, &is_togglable);
  if (status.IsError()) return status;
  if (is_togglable) return ToggleOptionElement(session, web_view, element_id);
  return SetOptionElementSelected(session, web_view, element_id, /*selected=*/true);
}

// The name goes into the message, so that the client learns which parameter was missing or of the
// wrong type.
Status GetIntegerParam(const ostrel::DictionaryValue& params, const char* name, int* out) {
  if (!params.GetInteger(name, out)) return Status(kInvalidArgument, std::string("'") + name + "' must be an integer");
  return Status(kOk);
}

// `start` + `offset` when it is a coordinate of the touch events.
bool OffsetCoordinate(int start, int offset, int* end) {
  // Added in 64 bits, since the sum may not fit in 32: 100 + 2147483647 gives 2147483747, which is
  // above the limit and refused. `end` is left untouched then.
  const int64_t sum = static_cast<int64_t>(start) + offset;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) return false;
  *end = static_cast<int>(sum);
  return true;
}

// Polls until the element is displayed or the session's implicit wait is over. Opacity is ignored,
// so a fully transparent element counts as displayed.
Status WaitForElementDisplayed(Session* session, WebView* web_view, const std::string& element_id) {
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  while (true) {
    bool is_displayed = false;
    Status status = IsElementVisible(session, web_view, element_id, /*ignore_opacity=*/true, &is_displayed);
    if (status.IsError()) return status;
    if (is_displayed) return Status(kOk);
    // The time is checked after the look, so an implicit wait of zero still gives the element one
    // chance.
    if (ostrel::TimeTicks::Now() - start >= session->implicit_wait) return Status(kElementNotVisible, "");
    ostrel::PlatformThread::Sleep(kClearVisibilityPollInterval);
  }
}

// Whether the element is one that Clear empties: an editable input, a text
// area or content-editable, and not read-only.
Status IsElementClearable(Session* session, WebView* web_view, const std::string& element_id, bool* clearable) {
  std::string tag_name;
  Status status = QueryElementTagName(session, web_view, element_id, &tag_name);
  if (status.IsError()) return status;
  bool is_input_control = false;
  if (tag_name == "input") {
    std::string type;
    status = GetLowerCaseInputType(session, web_view, element_id, &type);
    if (status.IsError()) return status;
    // An input of a type outside this set is not lost yet: it goes on to the content-editable
    // question below.
    is_input_control = EditableInputTypes().count(type) > 0;
  }
  const bool is_text_area = tag_name == "textarea";
  bool is_content_editable = false;
  // The page is asked only when the tag has not settled the matter, which saves a script call for
  // ordinary text fields.
  if (!is_input_control && !is_text_area) {
    ostrel::ListValue args;
    args.Append(CreateElement(element_id));
    std::unique_ptr<ostrel::Value> result;
    status = web_view->CallFunction(session->GetCurrentFrameId(), kIsContentEditableFunction, args, &result);
    if (status.IsError()) return status;
    // Comparing with an optional true makes a missing result, a result of another type and false
    // all count as no.
    is_content_editable = result && result->GetIfBool() == std::optional<bool>(true);
  }
  bool is_read_only = false;
  // A content-editable element is cleared whatever its "readOnly" property says, so the property
  // is not asked for.
  if (!is_content_editable) {
    ostrel::DictionaryValue property_params;
    property_params.SetString("name", "readOnly");
    std::unique_ptr<ostrel::Value> result;
    status = ExecuteGetElementProperty(session, web_view, element_id, property_params, &result);
    if (status.IsError()) return status;
    is_read_only = result && result->GetIfBool() == std::optional<bool>(true);
  }
  *clearable = (is_input_control || is_text_area || is_content_editable) && !is_read_only;
  return Status(kOk);
}

// Lets the page run what the click's handlers left for its next turn, so
// that the click answers after them. The click is done by then: a page that
// cannot answer (behind a dialog the click opened, or gone with a navigation)
// ends the wait without failing it.
void WaitForEventLoopTurn(Session* session, WebView* web_view) {
  std::unique_ptr<ostrel::Value> result;
  const Status status =
      web_view->CallFunction(session->GetCurrentFrameId(), kEventLoopTurnFunction, ostrel::ListValue(), &result);
  if (status.IsError()) VLOG(1) << "the page's event loop was not seen to turn after a click: " << status.message();
}

void LogClearNoticeOnce() {
  // The flag belongs to the process and not to a session. The exchange returns the old value, so
  // even with several threads exactly one call finds false and logs.
  static std::atomic<bool> logged{false};
  if (logged.exchange(true)) return;
  LOG(INFO) << "\n\t=== NOTE: ===\n"
            << "\tThe Clear command in " << kVelmoraDriverName << " 2.43 and above\n"
            << "\thas been updated to conform to the current standard,\n"
            << "\tincluding raising blur event after clearing.\n";
}

}  // namespace

Status ExecuteClickElement(Session* session, WebView* web_view, const std::string& element_id,
                           const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* /*value*/) {
  std::string tag_name;
  Status status = QueryElementTagName(session, web_view, element_id, &tag_name);
  if (status.IsError()) return status;
  // Options leave here before a location is looked up, so they cause no mouse events and leave the
  // session's mouse position alone.
  if (tag_name == "option") return ClickOption(session, web_view, element_id);
  if (tag_name == "input") {
    std::string type;
    status = GetLowerCaseInputType(session, web_view, element_id, &type);
    if (status.IsError()) return status;
    // File inputs are filled by typing their paths, never clicked.
    if (type == "file") return Status(kInvalidArgument, "");
  }

  Point location;
  status = GetElementClickableLocation(session, web_view, element_id, &location);
  if (status.IsError()) return status;
  const int modifiers = session->sticky_modifiers;
  // The move comes first, so that the pointer is over the element before the button goes down.
  // Press and release share one point and the same modifiers, which include the keys that the
  // session holds down.
  const std::vector<MouseEvent> events{
      MouseEvent(kMovedMouseEventType, kNoneMouseButton, location.x, location.y, modifiers, 0, 0),
      MouseEvent(kPressedMouseEventType, kLeftMouseButton, location.x, location.y, modifiers, 0, 1),
      MouseEvent(kReleasedMouseEventType, kLeftMouseButton, location.x, location.y, modifiers, 1, 1),
  };
  status = web_view->DispatchMouseEvents(events, session->GetCurrentFrameId(), /*async_dispatch_events=*/false);
  if (status.IsError()) return status;
  // Stored only after the events were dispatched, so a failed click keeps the previous position.
  session->mouse_position = location;
  WaitForEventLoopTurn(session, web_view);
  return Status(kOk);
}

Status ExecuteTap(Session* session, WebView* web_view, const std::string& element_id,
                  const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* /*value*/) {
  Point location;
  Status status = GetElementClickableLocation(session, web_view, element_id, &location);
  if (status.IsError()) return status;
  // With a touch screen the browser makes the whole gesture; otherwise a touch start and a touch
  // end at the same point stand in for it.
  if (session->browser->HasTouchScreen()) {
    return web_view->SynthesizeTapGesture(location.x, location.y, /*tap_count=*/1, /*is_long_press=*/false);
  }
  return web_view->DispatchTouchEvents(
      {TouchEvent(kTouchStart, location.x, location.y), TouchEvent(kTouchEnd, location.x, location.y)},
      /*async_dispatch_events=*/false);
}

Status ExecuteTouchDoubleTap(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* /*value*/) {
  // There is no fallback to plain touch events as in ExecuteTap. The check comes before the
  // element is looked up, so a browser without a touch screen gives this error even for an element
  // that does not exist.
  if (!session->browser->HasTouchScreen()) return Status(kUnknownCommand, "Double tap command requires Halvex 44+");
  Point location;
  Status status = GetElementClickableLocation(session, web_view, element_id, &location);
  if (status.IsError()) return status;
  return web_view->SynthesizeTapGesture(location.x, location.y, /*tap_count=*/2, /*is_long_press=*/false);
}

Status ExecuteTouchLongPress(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* /*value*/) {
  if (!session->browser->HasTouchScreen()) return Status(kUnknownCommand, "Long press command requires Halvex 44+");
  Point location;
  Status status = GetElementClickableLocation(session, web_view, element_id, &location);
  if (status.IsError()) return status;
  // A long press is a single tap with the flag set; only the count and the flag differ from the
  // double tap.
  return web_view->SynthesizeTapGesture(location.x, location.y, /*tap_count=*/1, /*is_long_press=*/true);
}

// Checks all the parameters before the first touch event, so that a refused flick leaves the page
// untouched. Then it sends a touch start, evenly spaced moves and a touch end, with each dispatch
// finished before the next one.
Status ExecuteTouchFlick(Session* session, WebView* web_view, const std::string& element_id,
                         const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* /*value*/) {
  Point start;
  Status status = GetElementClickableLocation(session, web_view, element_id, &start);
  if (status.IsError()) return status;
  int xoffset = 0, yoffset = 0, speed = 0;
  status = GetIntegerParam(params, "xoffset", &xoffset);
  // Later parameters are read only while the earlier ones were good, so the first bad one is
  // reported.
  if (status.IsOk()) status = GetIntegerParam(params, "yoffset", &yoffset);
  if (status.IsOk()) status = GetIntegerParam(params, "speed", &speed);
  if (status.IsError()) return status;
  // The speed is a divisor below, and a negative one would give a negative number of moves.
  if (speed <= 0) return Status(kInvalidArgument, "'speed' must be a positive integer");

  // In doubles: the squares of large offsets overflow 32-bit integers.
  const double distance = std::hypot(static_cast<double>(xoffset), static_cast<double>(yoffset));
  // For offsets of 300 and 400 at speed 500 the distance is 500, which gives 500 * 30 / 500 = 30
  // moves. At speed 1 it would be 15000, above the limit of 1800. The value stays a double until
  // the limit is checked, since converting one too large for an int is undefined.
  const double moves = std::trunc(distance * kFlickMovesPerSecond / speed);
  if (moves > kMaxFlickMoves) {
    return Status(kInvalidArgument, "a flick makes at most " + ostrel::NumberToString(kMaxFlickMoves) +
                                        " moves: 'speed' is too low for the distance");
  }
  int end_x = 0, end_y = 0;
  // The moves lie between the start and the end, so checking the end covers their coordinates as
  // well.
  if (!OffsetCoordinate(start.x, xoffset, &end_x) || !OffsetCoordinate(start.y, yoffset, &end_y)) {
    return Status(kInvalidArgument, "the flick ends outside the range of coordinates");
  }

  status = web_view->DispatchTouchEvent(TouchEvent(kTouchStart, start.x, start.y), /*async_dispatch_events=*/false);
  if (status.IsError()) return status;
  const int move_count = static_cast<int>(moves);
  // A short or very fast flick may have no moves and is then just a start and an end. The check
  // also keeps a distance of zero from being divided by below.
  if (move_count > 0) {
    // Each step covers speed / 30 along the line, split between the axes. Offsets 300 and 400 at
    // speed 500 give steps of 10 and about 13.3. The product is made in 64 bits because two large
    // ints can overflow 32.
    const double step_x = static_cast<int64_t>(xoffset) * speed / (distance * kFlickMovesPerSecond);
    const double step_y = static_cast<int64_t>(yoffset) * speed / (distance * kFlickMovesPerSecond);
    for (int i = 0; i < move_count; ++i) {
      // Counting from zero, the first move repeats the start point. In the example above, started
      // at (0, 0), the thirtieth goes to (290, 386), and the touch end covers the rest.
      const TouchEvent move(kTouchMove, static_cast<int>(step_x * i + start.x), static_cast<int>(step_y * i + start.y));
      status = web_view->DispatchTouchEvent(move, /*async_dispatch_events=*/false);
      if (status.IsError()) return status;
      ostrel::PlatformThread::Sleep(kFlickMoveInterval);
    }
  }
  // The end is taken from the offsets and not from the summed steps, so rounding does not shift
  // it.
  return web_view->DispatchTouchEvent(TouchEvent(kTouchEnd, end_x, end_y), /*async_dispatch_events=*/false);
}

Status ExecuteClearElement(Session* session, WebView* web_view, const std::string& element_id,
                           const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* /*value*/) {
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  bool clearable = false;
  status = IsElementClearable(session, web_view, element_id, &clearable);
  if (status.IsError()) return status;
  // Asked before the wait for visibility, so an element that cannot be cleared fails at once
  // instead of using up the implicit wait.
  if (!clearable) return Status(kInvalidElementState, "");
  status = WaitForElementDisplayed(session, web_view, element_id);
  if (status.IsError()) return status;
  // Placed after the checks, so the notice appears only when an element is really about to be
  // cleared.
  LogClearNoticeOnce();
  ostrel::ListValue args;
  args.Append(CreateElement(element_id));
  std::unique_ptr<ostrel::Value> result;
  // What the atom returns is dropped; the caller learns only whether the call succeeded.
  return web_view->CallFunction(session->GetCurrentFrameId(), JoinAtom(kClearAtom), args, &result);
}
