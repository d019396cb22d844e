// W3C input actions: the sequences of every input source played tick by tick,
// and their release.

#include "velmoradriver/perform_actions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/action_sequence.h"
#include "velmoradriver/basic_types.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/key_converter.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/ui_events.h"

namespace {

// Both sizes are rounded down in the page, so that ReadViewport can read them as integers.
constexpr char kViewportFunction[] =
    "function() {  return {    view_width: Math.floor(window.innerWidth),    view_height: "
    "Math.floor(window.innerHeight)};}";
// A press counts as a repeat of the one before when it comes within this time and within the
// distance below on each axis.
constexpr ostrel::TimeDelta kDoubleClickInterval = ostrel::TimeDelta::FromMilliseconds(500);
constexpr int kDoubleClickDistance = 2;

// Ties a button to its bit in the "buttons" field, which differs from the bit that StateBitOf
// gives it in the input state.
struct ButtonEncoding {
  MouseButton button;
  // The bit of the button in the DevTools "buttons" field.
  int buttons_bit;
};

// An empty or unknown name gives no button and a zero bit; a plain move with nothing held relies
// on that.
ButtonEncoding ButtonFromName(const std::string& name) {
  if (name == "left") return {kLeftMouseButton, 1};
  if (name == "middle") return {kMiddleMouseButton, 4};
  if (name == "right") return {kRightMouseButton, 2};
  if (name == "back") return {kBackMouseButton, 8};
  if (name == "forward") return {kForwardMouseButton, 16};
  return {kNoneMouseButton, 0};
}

// The input state's "pressed" holds one bit per button number; the DevTools
// "buttons" field orders middle and right the other way round.
int StateBitOf(MouseButton button) { return 1 << button; }

// Translates button by button, since the two layouts can't be copied over: a state with only the
// middle button held gives 4, left and right together give 1 | 2 = 3.
int StateBitsToButtonsMask(int state_bits) {
  int mask = 0;
  for (const char* name : {"left", "middle", "right", "back", "forward"}) {
    const ButtonEncoding encoding = ButtonFromName(name);
    if (state_bits & StateBitOf(encoding.button)) mask |= encoding.buttons_bit;
  }
  return mask;
}

// What one pointer or wheel source carries from tick to tick of one command.
struct PointerSource {
  // Set once the starting position has been taken from the input state.
  bool has_position = false;
  int32_t x = 0;
  int32_t y = 0;
  // In the bits of the DevTools "buttons" field.
  int pressed_mask = 0;
  // The "buttons" bit of the latest press, compared with the next press to tell a double click
  // from clicks with two different buttons.
  int last_pressed = 0;
  // Kept between records, because a move names no button of its own but must report the one being
  // held.
  std::string button_name;
  // True from a touch's pointerDown until its pointerUp has been handled; only in between do its
  // points join the batch.
  bool touch_started = false;
};

// Lives for one command. The tick duration and the touch batch are reset on each tick, the rest
// carries over.
struct PerformState {
  // Ids met on the first tick, used to refuse two sequences with the same id.
  std::set<std::string> first_tick_ids;
  int viewport_width = 0;
  int viewport_height = 0;
  // The last position read from an input state, carried from one source to
  // the next on the first tick.
  int32_t carried_x = 0;
  int32_t carried_y = 0;
  std::map<std::string, PointerSource> sources;
  ostrel::TimeDelta tick_duration;
  // The touch points of the current tick, gathered over the touch sources and dispatched together
  // by the last of them.
  std::vector<TouchEvent> touch_batch;
};

// These three readers take the key literally, without splitting it at dots, and start from an
// empty or zero value for a key the record does not have.
std::string StringOf(const ostrel::DictionaryValue& record, const char* key) {
  std::string value;
  record.GetStringWithoutPathExpansion(key, &value);
  return value;
}

int IntOf(const ostrel::DictionaryValue& record, const char* key) {
  int value = 0;
  record.GetIntegerWithoutPathExpansion(key, &value);
  return value;
}

double DoubleOf(const ostrel::DictionaryValue& record, const char* key) {
  double value = 0;
  record.GetDoubleWithoutPathExpansion(key, &value);
  return value;
}

// The longest duration wins rather than the sum, as the sources of a tick act side by side.
void ExtendTickDuration(const ostrel::DictionaryValue& record, PerformState* state) {
  state->tick_duration = std::max(state->tick_duration, ostrel::TimeDelta::FromMilliseconds(IntOf(record, "duration")));
}

// How long the ticks take by their durations alone: each lasts as long as
// its longest pause or move.
ostrel::TimeDelta PlannedDuration(const std::vector<ostrel::ListValue>& records_by_source, size_t ticks) {
  ostrel::TimeDelta planned;
  for (size_t tick = 0; tick < ticks; ++tick) {
    // With durations of 100 and 300 in the first tick and 50 in the second, the plan is 300 + 50 =
    // 350 ms. A source whose records have run out adds nothing.
    int longest = 0;
    for (const ostrel::ListValue& records : records_by_source) {
      if (tick < records.size()) longest = std::max(longest, IntOf(records[tick].GetDict(), "duration"));
    }
    planned += ostrel::TimeDelta::FromMilliseconds(longest);
  }
  return planned;
}

// A source registered under an id that another type of source shares may
// find a state of the other shape: that is refused, never read as the wrong
// kind.
Status InvalidInputState() { return Status(kUnknownError, "input state of another input source"); }

// Asks the page for its inner size and stores it in the state, where MoveToTarget uses it as the
// limit for targets. A missing result, a result of another kind or a missing field is an error.
Status ReadViewport(WebView* web_view, PerformState* state) {
  std::unique_ptr<ostrel::Value> result;
  Status status = web_view->CallFunction("", kViewportFunction, ostrel::ListValue(), &result);
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* size = result ? result->GetIfDict() : nullptr;
  if (!size || !size->GetIntegerWithoutPathExpansion("view_width", &state->viewport_width) ||
      !size->GetIntegerWithoutPathExpansion("view_height", &state->viewport_height)) {
    return Status(kUnknownError, "unable to read the viewport size");
  }
  return Status(kOk);
}

// Prepares a source before its first record is played: refuses a repeated id, and for pointers and
// wheels reads the viewport and takes over the position and buttons left by earlier commands. Key
// and "none" sources need only the id check.
Status StartSourceOnFirstTick(WebView* web_view, const std::string& id, const std::string& type,
                              const std::string& pointer_type, ostrel::DictionaryValue* input_state,
                              PerformState* state) {
  if (!state->first_tick_ids.insert(id).second) return Status(kInvalidArgument, "'id' already exists");
  if (type != "pointer" && type != "wheel") return Status(kOk);
  // The viewport is read on the first tick only, so moves on later ticks are judged by the size
  // found here.
  Status status = ReadViewport(web_view, state);
  if (status.IsError()) return status;
  input_state->GetIntegerWithoutPathExpansion("x", &state->carried_x);
  input_state->GetIntegerWithoutPathExpansion("y", &state->carried_y);
  PointerSource& source = state->sources[id];
  if (!source.has_position) {
    source.has_position = true;
    source.x = state->carried_x;
    source.y = state->carried_y;
  }
  if (pointer_type == "mouse" || pointer_type == "pen") {
    int pressed = 0;
    // A mouse or pen keeps an integer of button bits under "pressed", while a key source keeps a
    // dictionary of key names there.
    if (!input_state->GetIntegerWithoutPathExpansion("pressed", &pressed)) return InvalidInputState();
    // Buttons still held from an earlier command count as pressed from the start, so a drag can
    // continue across commands.
    source.pressed_mask = source.last_pressed = StateBitsToButtonsMask(pressed);
  } else if (pointer_type == "touch") {
    source.touch_started = false;
  }
  return Status(kOk);
}

// Keys other than these four leave `bit` at 0, and then both setting and clearing keep the mask as
// it was.
void SetModifierBit(const std::string& key_name, bool down, KeyModifierMask* modifiers) {
  KeyModifierMask bit = 0;
  if (key_name == "Shift") bit = kShiftKeyModifierMask;
  if (key_name == "Control") bit = kControlKeyModifierMask;
  if (key_name == "Alt") bit = kAltKeyModifierMask;
  if (key_name == "Meta") bit = kMetaKeyModifierMask;
  *modifiers = down ? (*modifiers | bit) : (*modifiers & ~bit);
}

// Converts a keyDown or keyUp record into key events and dispatches them. A press is also put on
// the session's cancel list, so that ExecuteReleaseActions can undo it later.
Status PerformKeyAction(Session* session, WebView* web_view, const std::string& id,
                        const ostrel::DictionaryValue& record, ostrel::DictionaryValue* input_state, bool async) {
  const std::string subtype = StringOf(record, "subtype");
  if (subtype == "pause") return Status(kOk);
  const bool is_key_down = subtype == "keyDown";
  std::vector<KeyEvent> events;
  Status status = ConvertKeyActionToKeyEvent(record, input_state, is_key_down, &events);
  // A record that yields no events ends here, before the cancel list or the modifiers are touched;
  // `events[0]` below needs at least one.
  if (status.IsError() || events.empty()) return status;
  if (is_key_down) {
    InputCancelListEntry entry(id, nullptr, nullptr, &events[0]);
    // The name under which ReleaseEntry looks the key up in the source's "pressed" dictionary.
    entry.key_name = GetKeyActionKeyName(StringOf(record, "value"));
    session->input_cancel_list.push_back(std::move(entry));
  }
  // The mask belongs to the session, so a Shift held by a key source shows up in mouse and wheel
  // events that other sources send afterwards.
  SetModifierBit(events[0].key, is_key_down, &session->sticky_modifiers);
  return web_view->DispatchKeyEvents(events, async);
}

// Moves the source's position to the target of a move or scroll.
Status MoveToTarget(Session* session, WebView* web_view, const ostrel::DictionaryValue& record, PointerSource* source,
                    PerformState* state) {
  // The sums are made in 64 bits: 2147483647 plus an origin of 10 would overflow an int, but here
  // it is simply found to be outside the viewport.
  int64_t x = IntOf(record, "x");
  int64_t y = IntOf(record, "y");
  const ostrel::Value* origin = nullptr;
  record.GetWithoutPathExpansion("origin", &origin);
  if (origin && origin->is_dict()) {
    std::string element_id;
    origin->GetDict().GetStringWithoutPathExpansion(GetElementKey(), &element_id);
    if (!element_id.empty()) {
      // An element origin is measured from the element's center in view: a center of (100, 50) and
      // an offset of (5, -5) give (105, 45).
      Point center;
      Status status = GetElementLocationInViewCenter(session, web_view, element_id, &center);
      if (status.IsError()) return status;
      x += center.x;
      y += center.y;
    }
  } else if (origin && origin->is_string() && origin->GetString() == "pointer") {
    // A "pointer" origin is relative to where this source stands now, so repeated moves add up.
    x += source->x;
    y += source->y;
  }
  // The far edges are included: in a viewport 800 wide, 800 is accepted and 801 refused. The check
  // comes before the assignments, so a refused target leaves the source where it was.
  if (x < 0 || x > state->viewport_width || y < 0 || y > state->viewport_height) return Status(kMoveTargetOutOfBounds);
  source->x = static_cast<int32_t>(x);
  source->y = static_cast<int32_t>(y);
  ExtendTickDuration(record, state);
  return Status(kOk);
}

// Sends a wheel event at the source's position, which MoveToTarget has already set. It also
// updates the session's mouse position, the one that the next press measures its distance from.
Status Scroll(Session* session, WebView* web_view, const ostrel::DictionaryValue& record, const PointerSource& source,
              bool async) {
  MouseEvent event(kWheelMouseEventType, kNoneMouseButton, source.x, source.y, session->sticky_modifiers, 0, 0);
  event.delta_x = IntOf(record, "deltaX");
  event.delta_y = IntOf(record, "deltaY");
  session->mouse_position = Point(source.x, source.y);
  return web_view->DispatchMouseEvents({event}, session->GetCurrentFrameId(), async);
}

MouseEventType MouseEventTypeOf(const std::string& subtype) {
  if (subtype == "pointerUp") return kReleasedMouseEventType;
  if (subtype == "pointerMove") return kMovedMouseEventType;
  // A cancelled pointer is sent as a press, as is a press.
  return kPressedMouseEventType;
}

// Turns one mouse or pen record into one event, and keeps three places in step: the source's mask,
// the "pressed" bits of the input state, and the click data of the session.
Status PerformMouseAction(Session* session, WebView* web_view, const std::string& id,
                          const ostrel::DictionaryValue& record, ostrel::DictionaryValue* input_state,
                          PointerSource* source, bool async) {
  const std::string subtype = StringOf(record, "subtype");
  if (subtype == "pause") return Status(kOk);
  int click_count = 0;
  if (subtype == "pointerDown" || subtype == "pointerUp") {
    source->button_name = StringOf(record, "button");
    click_count = 1;
  } else if (source->pressed_mask == 0) {
    source->button_name.clear();
  }
  const ButtonEncoding button = ButtonFromName(source->button_name);
  // The event takes the mask as it was before this action: pressing left from rest sends 0, and
  // releasing it sends 1.
  MouseEvent event(MouseEventTypeOf(subtype), button.button, source->x, source->y, session->sticky_modifiers,
                   source->pressed_mask, click_count);
  event.pointer_type = StringOf(record, "pointerType") == "pen" ? kPenPointerType : kMousePointerType;
  event.tangential_pressure = DoubleOf(record, "tangentialPressure");
  event.tilt_x = IntOf(record, "tiltX");
  event.tilt_y = IntOf(record, "tiltY");
  event.twist = IntOf(record, "twist");

  int pressed = 0;
  // Checked before anything is changed or dispatched, so a state of another shape ends the action
  // without side effects.
  if (!input_state->GetIntegerWithoutPathExpansion("pressed", &pressed)) return InvalidInputState();
  if (event.type == kPressedMouseEventType) {
    const ostrel::TimeTicks now = ostrel::TimeTicks::Now();
    // This must be worked out before the fields it compares are overwritten below. After a left
    // press at (10, 10), another left press 300 ms later at (11, 12) counts as 2, but one at (13,
    // 10) starts again at 1.
    const bool repeats = session->click_count != 0 && now - session->last_click_time <= kDoubleClickInterval &&
                         std::abs(source->x - session->mouse_position.x) <= kDoubleClickDistance &&
                         std::abs(source->y - session->mouse_position.y) <= kDoubleClickDistance &&
                         source->last_pressed == button.buttons_bit;
    event.click_count = repeats ? session->click_count + 1 : 1;
    source->pressed_mask |= button.buttons_bit;
    source->last_pressed = button.buttons_bit;
    session->mouse_position = Point(source->x, source->y);
    session->click_count = event.click_count;
    session->last_click_time = now;
    session->input_cancel_list.emplace_back(id, &event, nullptr, nullptr);
    input_state->SetInteger("pressed", pressed | StateBitOf(button.button));
    event.force = DoubleOf(record, "pressure");
  } else if (event.type == kReleasedMouseEventType) {
    // A release repeats the count of its press, so that both halves of a double click carry 2.
    event.click_count = session->click_count;
    source->pressed_mask &= ~button.buttons_bit;
    input_state->SetInteger("pressed", pressed & ~StateBitOf(button.button));
  } else {
    // Pressure is sent with a move only while the input state has some button down.
    event.force = pressed != 0 ? DoubleOf(record, "pressure") : 0;
  }
  return web_view->DispatchMouseEvents({event}, session->GetCurrentFrameId(), async);
}

// Builds this source's touch point for the tick and adds it to the shared batch. Nothing is sent
// until the tick's last touch source is reached, so fingers that move together arrive in one
// dispatch.
Status PerformTouchAction(Session* session, WebView* web_view, const std::string& id,
                          const ostrel::DictionaryValue& record, ostrel::DictionaryValue* input_state,
                          PointerSource* source, size_t source_index, size_t last_touch_source, bool async,
                          PerformState* state) {
  const std::string subtype = StringOf(record, "subtype");
  // Set before the point is built, so that the starting point itself passes the check for the
  // batch.
  if (subtype == "pointerDown") source->touch_started = true;
  // A pause becomes a move of a touch that is down, and is nothing otherwise.
  std::optional<TouchEventType> type;
  if (subtype == "pointerDown") type = kTouchStart;
  if (subtype == "pointerUp") type = kTouchEnd;
  if (subtype == "pointerMove") type = kTouchMove;
  if (subtype == "pointerCancel") type = kTouchCancel;
  if (subtype == "pause" && source->touch_started) type = kTouchMove;

  if (type) {
    TouchEvent event(*type, source->x, source->y);
    // The record gives full width and height, the event takes radii: a width of 10 becomes a
    // radius of 5.
    event.radius_x = DoubleOf(record, "width") / 2;
    event.radius_y = DoubleOf(record, "height") / 2;
    event.force = DoubleOf(record, "pressure");
    event.tangential_pressure = DoubleOf(record, "tangentialPressure");
    event.tilt_x = IntOf(record, "tiltX");
    event.tilt_y = IntOf(record, "tiltY");
    event.twist = IntOf(record, "twist");
    if (event.type == kTouchStart) {
      session->input_cancel_list.emplace_back(id, nullptr, &event, nullptr);
      input_state->SetInteger("pressed", 1);
    } else if (event.type == kTouchEnd) {
      input_state->SetInteger("pressed", 0);
    }
    // A move or release without a pointerDown earlier in this command adds no point.
    if (source->touch_started) {
      // The index of the source is the same on every tick, so it identifies the finger from start
      // to end.
      event.id = static_cast<int32_t>(source_index);
      state->touch_batch.push_back(event);
    }
  }
  Status status(kOk);
  // This stands outside the block above because the last touch source may itself be idle; the
  // points gathered from the others still have to go out.
  if (source_index == last_touch_source)
    status = web_view->DispatchTouchEventWithMultiPoints(state->touch_batch, async);
  // Cleared only now, as the end point had to pass the check for the batch first.
  if (subtype == "pointerUp") source->touch_started = false;
  return status;
}

// Plays one record of a pointer or wheel source: first the position, then the event for its kind,
// and last the new position into the input state.
Status PerformPointerAction(Session* session, WebView* web_view, const std::string& id,
                            const ostrel::DictionaryValue& record, ostrel::DictionaryValue* input_state,
                            size_t source_index, size_t last_touch_source, bool async, PerformState* state) {
  PointerSource& source = state->sources[id];
  const std::string subtype = StringOf(record, "subtype");
  const std::string pointer_type = StringOf(record, "pointerType");
  Status status(kOk);
  // Moving comes first because the events are built from the source's position. A failed move
  // skips the dispatch.
  if (subtype == "pointerMove" || subtype == "scroll") status = MoveToTarget(session, web_view, record, &source, state);
  if (status.IsOk()) {
    if (subtype == "scroll") {
      status = Scroll(session, web_view, record, source, async);
    } else if (pointer_type == "mouse" || pointer_type == "pen") {
      status = PerformMouseAction(session, web_view, id, record, input_state, &source, async);
    } else if (pointer_type == "touch") {
      status = PerformTouchAction(session, web_view, id, record, input_state, &source, source_index, last_touch_source,
                                  async, state);
    }
  }
  if (status.IsError()) return status;
  // Stored so that the next command starts from here; a failed action leaves the old position in
  // the state.
  input_state->SetInteger("x", source.x);
  input_state->SetInteger("y", source.y);
  return Status(kOk);
}

// Plays one tick in two passes. The first finds which sources come last, the second plays the
// records in source order. The tick then waits for its longest duration, so the next one starts
// only after that.
Status PerformTick(Session* session, WebView* web_view, const std::vector<ostrel::ListValue>& records_by_source,
                   size_t tick, PerformState* state) {
  size_t last_acting_source = 0;
  size_t last_touch_source = 0;
  for (size_t j = 0; j < records_by_source.size(); ++j) {
    if (tick >= records_by_source[j].size()) continue;
    const ostrel::DictionaryValue& record = records_by_source[j][tick].GetDict();
    // Pauses don't count here, so the one non-async dispatch falls to a source that really acts
    // rather than to one that idles behind it.
    if (StringOf(record, "type") != "none" && StringOf(record, "subtype") != "pause") last_acting_source = j;
    // Paused touch sources do count, since a pause still becomes a move of a touch that is down.
    if (StringOf(record, "type") == "pointer" && StringOf(record, "pointerType") == "touch") last_touch_source = j;
  }
  state->tick_duration = ostrel::TimeDelta();
  state->touch_batch.clear();

  for (size_t j = 0; j < records_by_source.size(); ++j) {
    // Sequences may differ in length; a source that has ended sits out the remaining ticks.
    if (tick >= records_by_source[j].size()) continue;
    const ostrel::DictionaryValue& record = records_by_source[j][tick].GetDict();
    const std::string id = StringOf(record, "id");
    const std::string type = StringOf(record, "type");
    const std::string subtype = StringOf(record, "subtype");
    ostrel::DictionaryValue* input_state = nullptr;
    if (!session->input_state_table.GetDictionaryWithoutPathExpansion(id, &input_state))
      return Status(kUnknownError, "missing input state");
    if (tick == 0) {
      Status status = StartSourceOnFirstTick(web_view, id, type, StringOf(record, "pointerType"), input_state, state);
      if (status.IsError()) return status;
    }
    // This comes before the "none" sources are skipped, because their pauses are meant to lengthen
    // the tick as well.
    if (subtype == "pause") ExtendTickDuration(record, state);
    if (type == "none") continue;
    // With three acting sources the first two are dispatched with `async` true and the third with
    // false.
    const bool async = j != last_acting_source;
    Status status = type == "key" ? PerformKeyAction(session, web_view, id, record, input_state, async)
                                  : PerformPointerAction(session, web_view, id, record, input_state, j,
                                                         last_touch_source, async, state);
    if (status.IsError()) return status;
  }
  // The wait comes on top of the time the dispatches took; a tick without durations goes straight
  // on.
  if (state->tick_duration > ostrel::TimeDelta()) ostrel::PlatformThread::Sleep(state->tick_duration);
  return Status(kOk);
}

// Releases what one cancel-list entry holds down, when its source's state
// still says it is held.
void ReleaseEntry(Session* session, WebView* web_view, const InputCancelListEntry& entry) {
  ostrel::DictionaryValue* input_state = nullptr;
  if (!session->input_state_table.GetDictionaryWithoutPathExpansion(entry.source_id, &input_state)) return;
  if (entry.key_event) {
    // For a key source "pressed" is a dictionary by key name. A key that has already been released
    // is no longer in it, and its entry is passed over.
    ostrel::DictionaryValue* pressed = nullptr;
    if (!input_state->GetDictionaryWithoutPathExpansion("pressed", &pressed) || !pressed->HasKey(entry.key_name))
      return;
    web_view->DispatchKeyEvents({*entry.key_event}, false);
    // Removing the key also settles further entries for it: a key pressed twice without a release
    // is released once.
    pressed->RemoveKey(entry.key_name);
    return;
  }
  int pressed = 0;
  if (!input_state->GetIntegerWithoutPathExpansion("pressed", &pressed)) return;
  if (entry.mouse_event) {
    // Only this button's bit is tested and cleared, so other buttons held by the same source wait
    // for their own entries.
    const int bit = StateBitOf(entry.mouse_event->button);
    if (!(pressed & bit)) return;
    web_view->DispatchMouseEvents({*entry.mouse_event}, session->GetCurrentFrameId(), false);
    input_state->SetInteger("pressed", pressed & ~bit);
  } else if (entry.touch_event && pressed != 0) {
    // A touch source has at most one contact, so "pressed" is just 1 or 0 here.
    web_view->DispatchTouchEvents({*entry.touch_event}, false);
    input_state->SetInteger("pressed", 0);
  }
}

}  // namespace

// Parses the sequences of all sources, extends the command's time limit by the planned waits, and
// then plays tick by tick. Keys and buttons still down at the end stay down, and their cancel-list
// entries remain for ExecuteReleaseActions.
Status ExecutePerformActions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  const ostrel::ListValue* actions = nullptr;
  if (!params.GetListWithoutPathExpansion("actions", &actions))
    return Status(kInvalidArgument, "'actions' must be an array");
  std::vector<ostrel::ListValue> records_by_source;
  // Every sequence is parsed before the first tick, so a malformed one is refused before any input
  // is dispatched.
  for (const ostrel::Value& sequence : *actions) {
    if (!sequence.is_dict()) return Status(kInvalidArgument, "each argument must be a dictionary");
    ostrel::ListValue records;
    Status status = ParseActionSequence(session, sequence.GetDict(), &records);
    if (status.IsError()) return Status(kInvalidArgument, status);
    records_by_source.push_back(std::move(records));
  }
  size_t ticks = 0;
  // The longest sequence sets the number of ticks: sources with 3 and 5 records make 5.
  for (const ostrel::ListValue& records : records_by_source) ticks = std::max(ticks, records.size());
  // The pauses and moves the caller asked for take their time on top of what
  // the actions themselves may.
  timeout->SetDuration(session->UnlimitedCommandTime() + PlannedDuration(records_by_source, ticks));
  // One state serves all ticks, as positions and held buttons must carry over from one to the
  // next.
  PerformState state;
  for (size_t tick = 0; tick < ticks; ++tick) {
    Status status = PerformTick(session, web_view, records_by_source, tick, &state);
    // An error ends the command at once; input from earlier ticks is not undone.
    if (status.IsError()) return status;
  }
  return Status(kOk);
}

// Releases whatever is still held and then resets the session's input data, so that the next
// command starts from a clean slate.
Status ExecuteReleaseActions(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                             std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  // Newest first: after Shift and then "a" were pressed, "a" is released before Shift.
  for (auto it = session->input_cancel_list.rbegin(); it != session->input_cancel_list.rend(); ++it)
    ReleaseEntry(session, web_view, *it);
  session->input_cancel_list.clear();
  // Cleared only after the loop, since ReleaseEntry looks up each source's state here to learn
  // what is still held.
  session->input_state_table.Clear();
  session->active_input_sources.Clear();
  session->mouse_position = Point(0, 0);
  // The zero count alone keeps the next press from counting as a double click, even though the
  // click time below is set to now.
  session->click_count = 0;
  session->last_click_time = ostrel::TimeTicks::Now();
  session->sticky_modifiers = 0;
  return Status(kOk);
}
