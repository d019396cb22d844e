/*
 * Fills in mouse, touch and key event records. KeyEventBuilder keeps one KeyEvent that its setters
 * modify in place, and Build hands out copies of it. The key value is derived: each change of key
 * code or modifiers looks it up again on the US layout, so the order of setter calls matters for
 * SetDefaultKey. Generate turns the same record into the event sequence of a key press by changing
 * only its type.
 */
#include "velmoradriver/ui_events.h"

#include "ostrel/keyboard/dom_code.h"
#include "ostrel/keyboard/keyboard_codes.h"
#include "ostrel/keyboard/us_layout.h"

namespace {

// The key value that the key produces on the US layout with these modifiers:
// the character of a printable key (shifted with Shift), the named value of
// any other key, or "" for a key the layout does not know.
std::string UsLayoutKeyValue(int32_t key_code, KeyModifierMask modifiers) {
  // Windows virtual-key codes fit in a byte; no other value names a key.
  if (key_code < 0 || key_code > 0xFF) return std::string();
  const ostrel::DomCode dom_code = ostrel::UsLayoutKeyboardCodeToDomCode(static_cast<ostrel::KeyboardCode>(key_code));
  if (dom_code == ostrel::DomCode::NONE) return std::string();
  // The layout lookup takes its own flag set, so each modifier bit is translated separately. A new
  // modifier has no effect on the key until it's added here.
  int flags = ostrel::EF_NONE;
  if (modifiers & kShiftKeyModifierMask) flags |= ostrel::EF_SHIFT_DOWN;
  if (modifiers & kControlKeyModifierMask) flags |= ostrel::EF_CONTROL_DOWN;
  if (modifiers & kAltKeyModifierMask) flags |= ostrel::EF_ALT_DOWN;
  if (modifiers & kMetaKeyModifierMask) flags |= ostrel::EF_COMMAND_DOWN;
  if (modifiers & kNumLockKeyModifierMask) flags |= ostrel::EF_NUM_LOCK_ON;
  return std::string(ostrel::DomCodeToUsLayoutKey(dom_code, flags));
}

}  // namespace

// Wheel deltas, force, tilt and pointer type keep their in-class defaults; a creator that needs
// others assigns them afterwards.
MouseEvent::MouseEvent(MouseEventType type, MouseButton button, int32_t x, int32_t y, int32_t modifiers,
                       int32_t buttons, int32_t click_count)
    : type(type), button(button), x(x), y(y), modifiers(modifiers), buttons(buttons), click_count(click_count) {}

TouchEvent::TouchEvent(TouchEventType type, int32_t x, int32_t y) : type(type), x(x), y(y) {}

KeyEventBuilder::KeyEventBuilder() = default;

KeyEventBuilder::~KeyEventBuilder() = default;

KeyEventBuilder* KeyEventBuilder::SetType(KeyEventType type) {
  key_event_.type = type;
  return this;
}

KeyEventBuilder* KeyEventBuilder::SetModifiers(KeyModifierMask modifiers) {
  key_event_.modifiers = modifiers;
  UpdateKeyName();
  return this;
}

// The unmodified text comes first, the reverse of the field order in KeyEvent. Both are strings,
// so swapped arguments would still compile.
KeyEventBuilder* KeyEventBuilder::SetText(const std::string& unmodified_text, const std::string& modified_text) {
  key_event_.unmodified_text = unmodified_text;
  key_event_.modified_text = modified_text;
  return this;
}

KeyEventBuilder* KeyEventBuilder::SetKeyCode(int32_t key_code) {
  key_event_.key_code = key_code;
  UpdateKeyName();
  return this;
}

KeyEventBuilder* KeyEventBuilder::SetLocation(int32_t location) {
  key_event_.location = location;
  return this;
}

KeyEventBuilder* KeyEventBuilder::SetDefaultKey(const std::string& key) {
  // Fills only an empty key. A later SetKeyCode or SetModifiers overwrites the default, even with
  // an empty string.
  if (key_event_.key.empty()) key_event_.key = key;
  return this;
}

KeyEventBuilder* KeyEventBuilder::SetCode(const std::string& code) {
  key_event_.code = code;
  return this;
}

KeyEventBuilder* KeyEventBuilder::SetFromActions() {
  key_event_.is_from_action = true;
  return this;
}

KeyEvent KeyEventBuilder::Build() { return key_event_; }

void KeyEventBuilder::Generate(std::vector<KeyEvent>* key_events) {
  // Goes through SetType on the builder's own event, so the builder is left with type keyUp
  // afterwards. Existing entries in the vector are kept.
  key_events->push_back(SetType(kRawKeyDownEventType)->Build());
  // Either text is enough: "a" with an empty modified text gives three events, while no text at
  // all gives two.
  if (!key_event_.modified_text.empty() || !key_event_.unmodified_text.empty())
    key_events->push_back(SetType(kCharEventType)->Build());
  key_events->push_back(SetType(kKeyUpEventType)->Build());
}

void KeyEventBuilder::UpdateKeyName() { key_event_.key = UsLayoutKeyValue(key_event_.key_code, key_event_.modifiers); }
