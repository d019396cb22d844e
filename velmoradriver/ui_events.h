#ifndef VELMORADRIVER_UI_EVENTS_H_
#define VELMORADRIVER_UI_EVENTS_H_

#include <cstdint>
#include <string>
#include <vector>

// The synthetic input records that the web view turns into DevTools
// "Input.dispatch*Event" commands. The enum values are the wire order of the
// DevTools "type", "button" and "pointerType" names.

// A bit set of the modifier keys held; the low four bits are the DevTools
// modifier bits, kNumLockKeyModifierMask marks a key of the numeric keypad.
using KeyModifierMask = int32_t;
inline constexpr KeyModifierMask kAltKeyModifierMask = 1 << 0;
inline constexpr KeyModifierMask kControlKeyModifierMask = 1 << 1;
inline constexpr KeyModifierMask kMetaKeyModifierMask = 1 << 2;
inline constexpr KeyModifierMask kShiftKeyModifierMask = 1 << 3;
inline constexpr KeyModifierMask kNumLockKeyModifierMask = 1 << 4;

enum MouseEventType : int32_t {
  kPressedMouseEventType = 0,
  kReleasedMouseEventType = 1,
  kMovedMouseEventType = 2,
  kWheelMouseEventType = 3,
};

enum MouseButton : int32_t {
  kLeftMouseButton = 0,
  kMiddleMouseButton = 1,
  kRightMouseButton = 2,
  kBackMouseButton = 3,
  kForwardMouseButton = 4,
  kNoneMouseButton = 5,
};

enum PointerType : int32_t {
  kMousePointerType = 0,
  kPenPointerType = 1,
};

struct MouseEvent {
  MouseEvent(MouseEventType type, MouseButton button, int32_t x, int32_t y, int32_t modifiers, int32_t buttons,
             int32_t click_count);

  MouseEventType type;
  MouseButton button;
  int32_t x;
  int32_t y;
  int32_t modifiers;
  // Bit set of the buttons held; which bit is which button is the creator's.
  int32_t buttons;
  int32_t click_count;
  // Only sent for wheel events, whose creator sets them.
  int32_t delta_x = 0;
  int32_t delta_y = 0;
  double force = 0;
  double tangential_pressure = 0;
  int32_t tilt_x = 0;
  int32_t tilt_y = 0;
  int32_t twist = 0;
  PointerType pointer_type = kMousePointerType;
};

enum TouchEventType : int32_t {
  kTouchStart = 0,
  kTouchEnd = 1,
  kTouchMove = 2,
  kTouchCancel = 3,
};

// One touch point.
struct TouchEvent {
  TouchEvent(TouchEventType type, int32_t x, int32_t y);

  TouchEventType type;
  int32_t x;
  int32_t y;
  double radius_x = 1.0;
  double radius_y = 1.0;
  double rotation_angle = 0.0;
  double force = 1.0;
  double tangential_pressure = 0.0;
  int32_t tilt_x = 0;
  int32_t tilt_y = 0;
  int32_t twist = 0;
  int32_t id = 0;
};

enum KeyEventType : int32_t {
  kKeyDownEventType = 0,
  kKeyUpEventType = 1,
  kRawKeyDownEventType = 2,
  kCharEventType = 3,
  // Not set yet; never sent.
  kInvalidEventType = 5,
};

struct KeyEvent {
  KeyEventType type = kInvalidEventType;
  KeyModifierMask modifiers = 0;
  // UTF-8 text the key produces with and without its modifiers.
  std::string modified_text;
  std::string unmodified_text;
  // UI Events key value, e.g. "a" or "Enter".
  std::string key;
  // Windows virtual-key code.
  int32_t key_code = 0;
  // UI Events key location: 0 standard, 1 left, 2 right, 3 numpad.
  int32_t location = 0;
  // UI Events physical key code, e.g. "KeyA".
  std::string code;
  // Made from a W3C key action, which changes how the web view sends it.
  bool is_from_action = false;
};

// Builds key events; every setter returns the builder so that calls chain.
// Setting the key code or the modifiers recomputes the key from the US layout,
// so a caller's own key goes in through SetDefaultKey after them.
class KeyEventBuilder {
 public:
  KeyEventBuilder();
  virtual ~KeyEventBuilder();

  KeyEventBuilder* SetType(KeyEventType type);
  KeyEventBuilder* SetModifiers(KeyModifierMask modifiers);
  KeyEventBuilder* SetText(const std::string& unmodified_text, const std::string& modified_text);
  KeyEventBuilder* SetKeyCode(int32_t key_code);
  KeyEventBuilder* SetLocation(int32_t location);
  KeyEventBuilder* SetDefaultKey(const std::string& key);
  KeyEventBuilder* SetCode(const std::string& code);
  KeyEventBuilder* SetFromActions();

  KeyEvent Build();
  // Appends rawKeyDown, char when there is text, and keyUp.
  void Generate(std::vector<KeyEvent>* key_events);

 private:
  void UpdateKeyName();

  KeyEvent key_event_;
};

#endif  // VELMORADRIVER_UI_EVENTS_H_
