#ifndef VELMORADRIVER_KEYCODE_TEXT_CONVERSION_H_
#define VELMORADRIVER_KEYCODE_TEXT_CONVERSION_H_

#include <string>

#include "velmoradriver/ui_events.h"

// The text that the Windows virtual-key code produces with the modifiers on
// the keyboard layout (the US layout): "" for control characters, named keys
// and codes the layout has no key for. Always succeeds; the error message is
// emptied.
bool ConvertKeyCodeToText(int key_code, KeyModifierMask modifiers, std::string* text, std::string* error_msg);

// The key that types the character: the lowest key code whose unshifted text
// is the character, or failing that whose shifted text is (then Shift is
// written to `necessary_modifiers`). Keypad codes are never chosen. Returns
// false, writing neither out value, when no key types it; the error message
// is emptied.
bool ConvertCharToKeyCode(char16_t key, int* key_code, KeyModifierMask* necessary_modifiers, std::string* error_msg);

#endif  // VELMORADRIVER_KEYCODE_TEXT_CONVERSION_H_
