#include "velmoradriver/keycode_text_conversion.h"

#include <string_view>

#include "ostrel/base/strings/utf_string_conversions.h"
#include "ostrel/keyboard/dom_code.h"
#include "ostrel/keyboard/keyboard_codes.h"
#include "ostrel/keyboard/us_layout.h"

namespace {

constexpr int kFirstKeypadKeyCode = ostrel::VKEY_NUMPAD0;
constexpr int kLastKeypadKeyCode = ostrel::VKEY_DIVIDE;

// With Control held, the keys of the ASCII range "@" to "_" (the letters
// among them, in either case) produce control characters, which type no text.
bool IsControlCharacterWithControl(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper >= '@' && upper <= '_';
}

}  // namespace

bool ConvertKeyCodeToText(int key_code, KeyModifierMask modifiers, std::string* text, std::string* error_msg) {
  error_msg->clear();
  text->clear();
  if (key_code < 0 || key_code > 0xFF) return true;
  const ostrel::DomCode dom_code = ostrel::UsLayoutKeyboardCodeToDomCode(static_cast<ostrel::KeyboardCode>(key_code));
  if (dom_code == ostrel::DomCode::NONE) return true;
  // Alt and Meta type the same characters on this layout; the keypad bit and
  // unknown bits change nothing.
  const int flags = (modifiers & kShiftKeyModifierMask) ? ostrel::EF_SHIFT_DOWN : ostrel::EF_NONE;
  const std::string_view key = ostrel::DomCodeToUsLayoutKey(dom_code, flags);
  // Longer values are key names ("Tab", "Enter"); a typed character is one byte
  // on this layout.
  if (key.size() != 1) return true;
  const char c = key[0];
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  if ((modifiers & kControlKeyModifierMask) && IsControlCharacterWithControl(c)) return true;
  text->assign(key);
  return true;
}

bool ConvertCharToKeyCode(char16_t key, int* key_code, KeyModifierMask* necessary_modifiers, std::string* error_msg) {
  const std::string target = ostrel::UTF16ToUTF8(std::u16string_view(&key, 1));
  error_msg->clear();
  std::string unshifted;
  std::string shifted;
  for (int code = 0; code <= 0xFF; ++code) {
    if (code >= kFirstKeypadKeyCode && code <= kLastKeypadKeyCode) continue;
    ConvertKeyCodeToText(code, 0, &unshifted, error_msg);
    ConvertKeyCodeToText(code, kShiftKeyModifierMask, &shifted, error_msg);
    if (unshifted == target) {
      *key_code = code;
      return true;
    }
    if (shifted == target) {
      *key_code = code;
      *necessary_modifiers = kShiftKeyModifierMask;
      return true;
    }
  }
  return false;
}
