// The legacy dialect's mouse and touch commands. The mouse keeps its position
// and held button in the session, so successive commands act as one mouse.

#include "velmoradriver/legacy_input_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/basic_types.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"
#include "velmoradriver/ui_events.h"

namespace {

// Scrolls a point of the document that lies outside the viewport to the
// viewport's middle, then reports the scroll offsets and the viewport size.
constexpr char kScrollCoordinateIntoViewFunction[] = R"(function(x, y) {
  var width = window.innerWidth, height = window.innerHeight;
  if (x < window.scrollX || x >= window.scrollX + width || y < window.scrollY || y >= window.scrollY + height)
    window.scrollTo(x - width / 2, y - height / 2);
  return {
    view_x: Math.floor(window.scrollX),
    view_y: Math.floor(window.scrollY),
    view_width: Math.floor(width),
    view_height: Math.floor(height)
  };
})";

// The "buttons" bit of a button, as DevTools numbers them.
int ButtonMask(MouseButton button) {
  // The bits don't follow the button numbers: button 1, the middle one, gives 4 and button 2, the
  // right one, gives 2, so shifting 1 by the number would swap them.
  switch (button) {
    case kLeftMouseButton:
      return 1;
    case kMiddleMouseButton:
      return 4;
    case kRightMouseButton:
      return 2;
    case kBackMouseButton:
      return 8;
    case kForwardMouseButton:
      return 16;
    default:
      return 0;
  }
}

// Absent or not an integer: the left button.
Status GetMouseButton(const ostrel::DictionaryValue& params, MouseButton* button) {
  int number = kLeftMouseButton;
  const ostrel::Value* given = params.FindKey("button");
  if (given && given->is_int()) number = given->GetInt();
  // The test relies on the enum running left, middle, right as 0 to 2. Back and forward have masks
  // above but are refused here.
  if (number < kLeftMouseButton || number > kRightMouseButton)
    return Status(kInvalidArgument, ostrel::StringPrintf("invalid button: %d", number));
  *button = static_cast<MouseButton>(number);
  return Status(kOk);
}

// Position and modifiers come from the session, so an earlier move decides where the event lands.
// Only a release carries a mask: 2 for the right button, while its press carries 0.
MouseEvent MouseAtSessionPosition(const Session& session, MouseEventType type, MouseButton button, int click_count) {
  int buttons = type == kReleasedMouseEventType ? ButtonMask(button) : 0;
  return MouseEvent(type, button, session.mouse_position.x, session.mouse_position.y, session.sticky_modifiers, buttons,
                    click_count);
}

// Sends presses and releases of the chosen button, `click_count` one after
// the other, counting up; `press` and `release` pick the halves sent. The
// session's held button is recorded before the dispatch, whatever it gives.
Status DispatchButtonEvents(Session* session, WebView* web_view, const ostrel::DictionaryValue& params, int click_count,
                            bool press, bool release) {
  MouseButton button = kLeftMouseButton;
  // Checked before anything changes, so a refused button sends nothing and leaves the recorded
  // held button as it was.
  Status status = GetMouseButton(params, &button);
  if (status.IsError()) return status;
  std::vector<MouseEvent> events;
  // With both halves and a count of 2 this gives press 1, release 1, press 2, release 2; the
  // second pair's count is what marks a double click.
  for (int count = 1; count <= click_count; ++count) {
    if (press) events.push_back(MouseAtSessionPosition(*session, kPressedMouseEventType, button, count));
    if (release) events.push_back(MouseAtSessionPosition(*session, kReleasedMouseEventType, button, count));
  }
  // A press alone leaves its button here, and later moves carry it, which makes them a drag, until
  // a command with a release resets it.
  session->pressed_mouse_button = release ? kNoneMouseButton : button;
  return web_view->DispatchMouseEvents(events, session->GetCurrentFrameId(), false);
}

// Unlike the button, these parameters have no default: a missing key or a value of another type is
// an error that names the key, and `out` stays untouched.
Status ReadInteger(const ostrel::DictionaryValue& params, const std::string& key, int* out) {
  const ostrel::Value* value = params.FindKey(key);
  if (!value || !value->is_int()) return Status(kInvalidArgument, "'" + key + "' must be an integer");
  *out = value->GetInt();
  return Status(kOk);
}

Status ReadIntegerPair(const ostrel::DictionaryValue& params, const std::string& first_key,
                       const std::string& second_key, Point* point) {
  // The first coordinate may already be written when the second fails, so callers must not use the
  // point after an error.
  Status status = ReadInteger(params, first_key, &point->x);
  if (status.IsOk()) status = ReadInteger(params, second_key, &point->y);
  return status;
}

// The document point `location` in the viewport, after scrolling it into view.
Status ScrollCoordinateIntoView(WebView* web_view, const Point& location, Point* in_view) {
  ostrel::ListValue args;
  args.Append(ostrel::Value(location.x));
  args.Append(ostrel::Value(location.y));
  std::unique_ptr<ostrel::Value> result;
  Status status = web_view->CallFunction("", kScrollCoordinateIntoViewFunction, args, &result);
  if (status.IsError()) return status;
  const Status failed(kUnknownError, "Failed to scroll coordinate into view");
  const ostrel::DictionaryValue* view = result ? result->GetIfDict() : nullptr;
  int view_x, view_y, view_width, view_height;
  // The reply comes from the page, so every field is checked. The tests stop at the first one that
  // is absent, and the four variables may be read only once all have passed.
  if (!view || !view->GetIntegerWithoutPathExpansion("view_x", &view_x) ||
      !view->GetIntegerWithoutPathExpansion("view_y", &view_y) ||
      !view->GetIntegerWithoutPathExpansion("view_width", &view_width) ||
      !view->GetIntegerWithoutPathExpansion("view_height", &view_height)) {
    return failed;
  }
  // In 64 bits: a point near the integer limits must not wrap into view.
  int64_t x = int64_t{location.x} - view_x;
  int64_t y = int64_t{location.y} - view_y;
  // The far edges are excluded: a width of 100 admits 0 to 99. A page that can't scroll far enough
  // leaves the point outside, and the command fails instead of touching some other place. Passing
  // also means both values fit in 32 bits, so the casts below lose nothing.
  if (x < 0 || x >= view_width || y < 0 || y >= view_height) return failed;
  *in_view = Point(static_cast<int32_t>(x), static_cast<int32_t>(y));
  return Status(kOk);
}

// Offsets from clients can be anything an int holds: the sum saturates rather
// than wrapping.
int32_t SaturatedSum(int32_t a, int32_t b) {
  // One operand is widened before the addition, since overflow in 32 bits would be undefined:
  // 2147483000 + 2147483647 comes out as 2147483647.
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Shared by the three touch commands; they differ only in the event type. The session isn't passed
// in, so a touch can't move the mouse position.
Status ExecuteTouchEvent(WebView* web_view, TouchEventType type, const ostrel::DictionaryValue& params) {
  Point location;
  Status status = ReadIntegerPair(params, "x", "y", &location);
  // Input and output may be the same point because both viewport coordinates are computed before
  // the result is written.
  if (status.IsOk()) status = ScrollCoordinateIntoView(web_view, location, &location);
  if (status.IsError()) return status;
  return web_view->DispatchTouchEvents({TouchEvent(type, location.x, location.y)}, false);
}

}  // namespace

// Moves to an element, to an offset within the element command's terms, or by an offset from the
// last mouse position when no element is given.
Status ExecuteMouseMove(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  const ostrel::Value* element = params.FindKey("element");
  bool has_element = element && element->is_string();
  Point offset;
  // Both offsets must be there to count. One alone is ignored beside an element and is an error
  // without one.
  bool has_offset = params.GetIntegerWithoutPathExpansion("xoffset", &offset.x) &&
                    params.GetIntegerWithoutPathExpansion("yoffset", &offset.y);
  if (!has_element && !has_offset) return Status(kInvalidArgument, "at least an element or offset should be set");

  Point location;
  if (has_element) {
    // A null offset tells the helper that the client gave none, which differs from an offset of
    // (0,0).
    Status status =
        ScrollElementIntoView(session, web_view, element->GetString(), has_offset ? &offset : nullptr, &location);
    if (status.IsError()) return status;
  } else {
    // Relative to the stored position, so two moves by (10,5) from (0,0) end at (20,10).
    location =
        Point(SaturatedSum(session->mouse_position.x, offset.x), SaturatedSum(session->mouse_position.y, offset.y));
  }

  // The held button goes along with the move; the mask and the click count stay 0.
  std::vector<MouseEvent> events{MouseEvent(kMovedMouseEventType, session->pressed_mouse_button, location.x, location.y,
                                            session->sticky_modifiers, 0, 0)};
  Status status = web_view->DispatchMouseEvents(events, session->GetCurrentFrameId(), false);
  // Stored only after a successful dispatch, so the next relative move starts from the last point
  // reached. The held button follows the opposite rule and is recorded before its dispatch.
  if (status.IsOk()) session->mouse_position = location;
  return status;
}

Status ExecuteClick(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                    std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return DispatchButtonEvents(session, web_view, params, 1, true, true);
}

// Leaves the button recorded as held for the moves that follow.
Status ExecuteMouseDown(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return DispatchButtonEvents(session, web_view, params, 1, true, false);
}

// Takes its button from the parameters, not from the session: without one it releases the left
// button, whichever was pressed.
Status ExecuteMouseUp(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return DispatchButtonEvents(session, web_view, params, 1, false, true);
}

// All four events go out in a single dispatch.
Status ExecuteDoubleClick(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return DispatchButtonEvents(session, web_view, params, 2, true, true);
}

Status ExecuteTouchDown(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return ExecuteTouchEvent(web_view, kTouchStart, params);
}

// The end of a touch needs its own "x" and "y" too; the point of the earlier touch isn't
// remembered.
Status ExecuteTouchUp(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return ExecuteTouchEvent(web_view, kTouchEnd, params);
}

Status ExecuteTouchMove(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return ExecuteTouchEvent(web_view, kTouchMove, params);
}

// Scrolls by a distance from the element's clickable location or, without an element, from the
// mouse position, which is only read here.
Status ExecuteTouchScroll(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  Point start = session->mouse_position;
  const ostrel::Value* element = params.FindKey("element");
  if (element && element->is_string()) {
    Status status = GetElementClickableLocation(session, web_view, element->GetString(), &start);
    if (status.IsError()) return status;
  }
  Point distance;
  // Read after the element is located, so a bad element is reported before a missing offset.
  Status status = ReadIntegerPair(params, "xoffset", "yoffset", &distance);
  if (status.IsError()) return status;
  return web_view->SynthesizeScrollGesture(start.x, start.y, distance.x, distance.y);
}
