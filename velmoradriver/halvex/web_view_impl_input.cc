// Mouse, touch and key input and the synthetic gestures of a web view.

#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "ostrel/keyboard/dom_code.h"
#include "ostrel/keyboard/us_layout.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/halvex/web_view_impl.h"

namespace {

// A long press holds the touch this long.
constexpr int kLongPressDurationMs = 1500;

// The DevTools name at `index`, or "" for a value outside the table.
template <size_t N>
std::string WireName(const char* const (&names)[N], int index) {
  // N is taken from the array itself, so the bound follows the table when an entry is added. With
  // four names, index 3 gives the last one and index 4 gives "".
  return index >= 0 && static_cast<size_t>(index) < N ? names[index] : "";
}

// The enum value is the index, so the table must keep the order of MouseEventType. The same holds
// for the other name tables below; reordering either side would send wrong names without any
// error.
std::string MouseEventTypeName(MouseEventType type) {
  static const char* const kNames[] = {"mousePressed", "mouseReleased", "mouseMoved", "mouseWheel"};
  return WireName(kNames, type);
}

std::string MouseButtonName(MouseButton button) {
  static const char* const kNames[] = {"left", "middle", "right", "back", "forward", "none"};
  return WireName(kNames, button);
}

std::string PointerTypeName(PointerType type) {
  static const char* const kNames[] = {"mouse", "pen"};
  return WireName(kNames, type);
}

std::string TouchEventTypeName(TouchEventType type) {
  static const char* const kNames[] = {"touchStart", "touchEnd", "touchMove", "touchCancel"};
  return WireName(kNames, type);
}

std::string KeyEventTypeName(KeyEventType type) {
  static const char* const kNames[] = {"keyDown", "keyUp", "rawKeyDown", "char"};
  return WireName(kNames, type);
}

// Only the last event of a waiting dispatch is awaited: the browser handles
// input in order, so its answer to the last one covers the others.
Status SendInputEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params,
                      bool wait) {
  return wait ? client->SendCommand(method, params) : client->SendCommandAndIgnoreResponse(method, params);
}

// Carries the full pen and finger detail of the event. The id is what lets the browser follow one
// finger from start to end.
ostrel::DictionaryValue GenerateTouchPoint(const TouchEvent& event) {
  ostrel::DictionaryValue point;
  point.SetInteger("x", event.x);
  point.SetInteger("y", event.y);
  point.SetDouble("radiusX", event.radius_x);
  point.SetDouble("radiusY", event.radius_y);
  point.SetDouble("rotationAngle", event.rotation_angle);
  point.SetDouble("force", event.force);
  point.SetDouble("tangentialPressure", event.tangential_pressure);
  point.SetInteger("tiltX", event.tilt_x);
  point.SetInteger("tiltY", event.tilt_y);
  point.SetInteger("twist", event.twist);
  point.SetInteger("id", event.id);
  return point;
}

// Takes the dictionary by rvalue and moves it in, so the caller's object must not be used
// afterwards.
ostrel::ListValue ListOf(ostrel::DictionaryValue&& item) {
  ostrel::ListValue list;
  list.Append(std::move(item));
  return list;
}

// A page that emulates touch gets touches in place of mouse events.
Status DispatchTouchEventsForMouseEvents(DevToolsClient* client, const std::vector<MouseEvent>& events) {
  // Lets the page settle its touch emulation before the first touch: the
  // answer comes after two chained 20 ms timers. Its outcome does not matter.
  ostrel::DictionaryValue settle;
  settle.SetString("expression", "new Promise(x => setTimeout(() => setTimeout(x, 20), 20))");
  // Makes the browser hold back its answer until the promise resolves; without this the command
  // would return at once and the wait would be lost.
  settle.SetBoolean("awaitPromise", true);
  client->SendCommand("Runtime.evaluate", settle);

  for (const MouseEvent& event : events) {
    if (event.type == kMovedMouseEventType && event.button == kNoneMouseButton) {
      continue;  // A hover has no touch counterpart.
    }
    ostrel::DictionaryValue params;
    // Only a move with a button held gets here, which is the mouse form of a finger dragging.
    if (event.type == kMovedMouseEventType) {
      params.SetString("type", "touchMove");
    } else if (event.type == kReleasedMouseEventType) {
      params.SetString("type", "touchEnd");
    } else if (event.type == kPressedMouseEventType) {
      params.SetString("type", "touchStart");
    }
    ostrel::ListValue touch_points;
    // A touchEnd must carry an empty list, as the finger is gone. A press at 10,20, a drag to
    // 30,20 and a release become touchStart with 10,20, touchMove with 30,20 and touchEnd with no
    // points.
    if (event.type != kReleasedMouseEventType) {
      ostrel::DictionaryValue point;
      point.SetInteger("x", event.x);
      point.SetInteger("y", event.y);
      touch_points.Append(std::move(point));
    }
    params.Set("touchPoints", std::move(touch_points));
    params.SetInteger("modifiers", event.modifiers);
    // Each touch is awaited, and the first error ends the sequence with the later events unsent.
    Status status = client->SendCommand("Input.dispatchTouchEvent", params);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

// The editing command that macOS binds to Meta with this key, or "".
std::string MacEditingCommand(const std::string& code, bool shift) {
  // Matches on the physical key code, not on the typed character. Shift changes the answer only
  // for KeyV and KeyZ.
  if (code == "KeyA") return "SelectAll";
  if (code == "KeyC") return "Copy";
  if (code == "KeyX") return "Cut";
  if (code == "KeyV") return shift ? "PasteAndMatchStyle" : "Paste";
  if (code == "KeyY") return "Redo";
  if (code == "KeyZ") return shift ? "Redo" : "Undo";
  return "";
}

// Builds the parameters of one Input.dispatchKeyEvent. Events from an action bring their own code
// and key; for others the code is worked out from the Windows key code.
ostrel::DictionaryValue KeyEventParams(const KeyEvent& event) {
  ostrel::DictionaryValue params;
  params.SetString("type", KeyEventTypeName(event.type));
  // A copy, so that the Num Lock bit can be removed from what is sent while event.modifiers stays
  // whole for the Meta and Shift tests below.
  KeyModifierMask modifiers = event.modifiers;
  // The DevTools modifiers field knows only Alt, Ctrl, Meta and Shift, so Num Lock is expressed as
  // isKeypad and its bit is cleared.
  if (modifiers & kNumLockKeyModifierMask) {
    params.SetBoolean("isKeypad", true);
    modifiers &= ~kNumLockKeyModifierMask;
  }
  params.SetInteger("modifiers", modifiers);
  params.SetString("text", event.modified_text);
  params.SetString("unmodifiedText", event.unmodified_text);
  params.SetInteger("windowsVirtualKeyCode", event.key_code);

  // Without an action the code is the key's position on a US keyboard: key code 65 gives KeyA,
  // whatever layout the user has. An unknown key can give an empty string, and then no code is
  // sent.
  const std::string code = event.is_from_action
                               ? event.code
                               : std::string(ostrel::DomCodeToCodeString(ostrel::UsLayoutKeyboardCodeToDomCode(
                                     static_cast<ostrel::KeyboardCode>(event.key_code))));
  if (!code.empty()) {
    params.SetString("code", code);
  }
  // An explicit key wins. An action event without one falls back to its text; any other event
  // leaves the field out.
  if (!event.key.empty()) {
    params.SetString("key", event.key);
  } else if (event.is_from_action) {
    params.SetString("key", event.modified_text);
  }
  // Synthetic key events do not pass through the system's own shortcut handling, so the editing
  // command has to be named. Meta with key code 65 yields KeyA above and so sends SelectAll.
  if (event.modifiers & kMetaKeyModifierMask) {
    ostrel::ListValue commands;
    commands.AppendString(MacEditingCommand(code, event.modifiers & kShiftKeyModifierMask));
    params.Set("commands", std::move(commands));
  }
  // Location 3 is the numeric keypad in the DOM numbering and is sent as isKeypad. The left and
  // right variants, 1 and 2, go out as location, and 0, the standard position, is left out.
  if (event.location == 3) {
    params.SetBoolean("isKeypad", true);
  } else if (event.location != 0) {
    params.SetInteger("location", event.location);
  }
  return params;
}

}  // namespace

// Sends the events in order and stops at the first error; events already sent are not undone. An
// empty list sends nothing and succeeds.
Status WebViewImpl::DispatchMouseEvents(const std::vector<MouseEvent>& events, const std::string& /*frame*/,
                                        bool async_dispatch_events) {
  // A service worker's view has no override manager, so this test must come before the pointer is
  // used below.
  if (!mobile_emulation_override_manager_) {
    return Status(kUnsupportedOperation, "a service worker has no mouse input");
  }
  // With touch emulation on, the whole list takes the touch path, where async_dispatch_events
  // plays no part because each touch is awaited.
  if (mobile_emulation_override_manager_->IsEmulatingTouch()) {
    return DispatchTouchEventsForMouseEvents(client_.get(), events);
  }
  for (size_t i = 0; i < events.size(); ++i) {
    const MouseEvent& event = events[i];
    ostrel::DictionaryValue params;
    params.SetString("type", MouseEventTypeName(event.type));
    params.SetInteger("x", event.x);
    params.SetInteger("y", event.y);
    params.SetInteger("modifiers", event.modifiers);
    params.SetString("button", MouseButtonName(event.button));
    params.SetInteger("buttons", event.buttons);
    params.SetInteger("clickCount", event.click_count);
    params.SetDouble("force", event.force);
    params.SetDouble("tangentialPressure", event.tangential_pressure);
    params.SetInteger("tiltX", event.tilt_x);
    params.SetInteger("tiltY", event.tilt_y);
    params.SetInteger("twist", event.twist);
    params.SetString("pointerType", PointerTypeName(event.pointer_type));
    // Only a wheel event has scroll distances; for the other types the two fields are left out.
    if (event.type == kWheelMouseEventType) {
      params.SetInteger("deltaX", event.delta_x);
      params.SetInteger("deltaY", event.delta_y);
    }
    // Of three events, the first two are sent without waiting and the third is awaited. In an
    // async dispatch none is.
    const bool wait = !async_dispatch_events && i + 1 == events.size();
    Status status = SendInputEvent(client_.get(), "Input.dispatchMouseEvent", params, wait);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

// The flag decides whether this one event is awaited. DispatchTouchEvents relies on that to wait
// only at the end of its list.
Status WebViewImpl::DispatchTouchEvent(const TouchEvent& event, bool async_dispatch_events) {
  ostrel::DictionaryValue params;
  params.SetString("type", TouchEventTypeName(event.type));
  ostrel::ListValue touch_points;
  // End and cancel events go out with an empty touchPoints list, because they leave no finger on
  // the screen.
  if (event.type == kTouchStart || event.type == kTouchMove) {
    touch_points.Append(GenerateTouchPoint(event));
  }
  params.Set("touchPoints", std::move(touch_points));
  return SendInputEvent(client_.get(), "Input.dispatchTouchEvent", params, !async_dispatch_events);
}

Status WebViewImpl::DispatchTouchEvents(const std::vector<TouchEvent>& events, bool async_dispatch_events) {
  for (size_t i = 0; i < events.size(); ++i) {
    // Forces async for all but the last event: with three events, indexes 0 and 1 are not awaited,
    // and index 2 follows the caller's flag.
    Status status = DispatchTouchEvent(events[i], async_dispatch_events || i + 1 < events.size());
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

Status WebViewImpl::DispatchTouchEventWithMultiPoints(const std::vector<TouchEvent>& events,
                                                      bool async_dispatch_events) {
  // A cancel is never sent, so the wait goes to the last event that is.
  size_t last_sent = events.size();
  // Finds the last event that is not a cancel. For start, move, cancel it ends at 1, so the move
  // is awaited; waiting on index 2 would never happen, since the loop below skips it.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].type != kTouchCancel) {
      last_sent = i;
    }
  }
  // One dictionary serves all the events. Each round overwrites the same three keys, so nothing of
  // an earlier event is left when the next is sent.
  ostrel::DictionaryValue params;
  for (size_t i = 0; i < events.size(); ++i) {
    const TouchEvent& event = events[i];
    params.SetDouble("timestamp", static_cast<double>(ostrel::Time::Now().ToJavaTime()));
    params.SetString("type", TouchEventTypeName(event.type));
    if (event.type == kTouchCancel) {
      continue;
    }
    // Each event becomes its own command with a single touch point, even when several fingers are
    // involved; their ids keep them apart.
    params.Set("touchPoints", ListOf(GenerateTouchPoint(event)));
    const bool wait = !async_dispatch_events && i == last_sent;
    Status status = SendInputEvent(client_.get(), "Input.dispatchTouchEvent", params, wait);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

// Follows the same pattern as the mouse events: parameters are built per event, only the last is
// awaited, and the first error stops the rest.
Status WebViewImpl::DispatchKeyEvents(const std::vector<KeyEvent>& events, bool async_dispatch_events) {
  for (size_t i = 0; i < events.size(); ++i) {
    const bool wait = !async_dispatch_events && i + 1 == events.size();
    Status status = SendInputEvent(client_.get(), "Input.dispatchKeyEvent", KeyEventParams(events[i]), wait);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

// The browser plays the whole gesture from one command, and the call waits for its answer. A
// tap_count of 2 asks for a double tap.
Status WebViewImpl::SynthesizeTapGesture(int x, int y, int tap_count, bool is_long_press) {
  ostrel::DictionaryValue params;
  params.SetInteger("x", x);
  params.SetInteger("y", y);
  params.SetInteger("tapCount", tap_count);
  // Without a long press the duration is left out, and the browser uses its own default.
  if (is_long_press) {
    params.SetInteger("duration", kLongPressDurationMs);
  }
  return client_->SendCommand("Input.synthesizeTapGesture", params);
}

// The offsets say how far the page should scroll. A y_offset of 100 is sent as a yDistance of
// -100: the finger moves up by 100 and the page scrolls down.
Status WebViewImpl::SynthesizeScrollGesture(int x, int y, int x_offset, int y_offset) {
  ostrel::DictionaryValue params;
  params.SetInteger("x", x);
  params.SetInteger("y", y);
  // The gesture moves the finger, so the page scrolls the opposite way.
  params.SetInteger("xDistance", -x_offset);
  params.SetInteger("yDistance", -y_offset);
  return client_->SendCommand("Input.synthesizeScrollGesture", params);
}
