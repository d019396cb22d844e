#ifndef OSTREL_KEYBOARD_US_LAYOUT_H_
#define OSTREL_KEYBOARD_US_LAYOUT_H_

#include <string_view>

#include "ostrel/keyboard/dom_code.h"
#include "ostrel/keyboard/keyboard_codes.h"

namespace ostrel {

// Modifier and lock state of a key event, as a bit set.
enum EventFlags : int {
  EF_NONE = 0,
  EF_SHIFT_DOWN = 1 << 0,
  EF_CONTROL_DOWN = 1 << 1,
  EF_ALT_DOWN = 1 << 2,
  EF_COMMAND_DOWN = 1 << 3,
  EF_NUM_LOCK_ON = 1 << 4,
};

// The physical key that produces `key_code` on the US layout: the left key
// for the unlocated modifier codes (VKEY_SHIFT is ShiftLeft), the main block
// for VKEY_RETURN. NONE for codes the layout has no key for, 0 among them.
DomCode UsLayoutKeyboardCodeToDomCode(KeyboardCode key_code);

// The key code the US layout gives the physical key; VKEY_UNKNOWN when none.
// Keypad digits give their VKEY_NUMPAD codes.
KeyboardCode DomCodeToUsLayoutKeyboardCode(DomCode dom_code);

// The UI Events "key" value of the physical key on the US layout: its
// character ("a", "1", " "), shifted under EF_SHIFT_DOWN ("A", "!"), or a
// named key ("Enter", "ArrowLeft", "Shift"). Control, Alt and Command change
// nothing. Keypad keys always give their characters: the driver types them as
// such whatever EF_NUM_LOCK_ON says. "" for keys the layout does not know.
std::string_view DomCodeToUsLayoutKey(DomCode dom_code, int event_flags);

}  // namespace ostrel

#endif  // OSTREL_KEYBOARD_US_LAYOUT_H_
