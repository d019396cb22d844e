/*
 * Turns characters and WebDriver special keys into key events along two paths that share the
 * tables and helpers below. A key string runs through ConvertKeysToKeyEvents, which toggles sticky
 * modifiers and expands typed keys into press and release events, with any extra modifiers pressed
 * around them. A key action runs through ConvertKeyActionToKeyEvent, which yields at most one
 * press or release and tracks held keys in the caller's input state. Both sort a key as modifier,
 * special key or layout key, in that order, and change the caller's state only once nothing can
 * fail any more.
 */
#include "velmoradriver/key_converter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/utf_string_conversions.h"
#include "velmoradriver/keycode_text_conversion.h"

namespace {

constexpr char16_t kReleaseAllKey = 0xE000;
constexpr char16_t kFirstSpecialKey = 0xE000;
constexpr char16_t kLastSpecialKey = 0xE05D;
constexpr int kReturnKeyCode = 13;
constexpr std::string_view kReturnText = "\r";

// Entry of a table with one slot per code point, gaps included, so that a lookup is a plain
// subtraction: U+E01B lands on index 27, which holds "1" and key code 97.
struct SpecialKey {
  const char* name;  // Empty for keys WebDriver leaves unnamed.
  int key_code;      // 0 for keys the driver cannot type.
};

// Indexed by code point - U+E000.
constexpr std::array<SpecialKey, kLastSpecialKey - kFirstSpecialKey + 1> kSpecialKeys = {{
    {"Unidentified", 0},
    {"Cancel", 3},
    {"Help", 47},
    {"Backspace", 8},
    {"Tab", 9},
    {"Clear", 12},
    {"Return", 13},
    {"Enter", 13},
    {"Shift", 16},
    {"Control", 17},
    {"Alt", 18},
    {"Pause", 19},
    {"Escape", 27},
    {" ", 32},
    {"PageUp", 33},
    {"PageDown", 34},
    {"End", 35},
    {"Home", 36},
    {"ArrowLeft", 37},
    {"ArrowUp", 38},
    {"ArrowRight", 39},
    {"ArrowDown", 40},
    {"Insert", 45},
    {"Delete", 46},
    {";", 186},
    {"=", 187},
    {"0", 96},
    {"1", 97},
    {"2", 98},
    {"3", 99},
    {"4", 100},
    {"5", 101},
    {"6", 102},
    {"7", 103},
    {"8", 104},
    {"9", 105},
    {"*", 106},
    {"+", 107},
    {",", 188},
    {"-", 109},
    {".", 110},
    {"/", 111},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"F1", 112},
    {"F2", 113},
    {"F3", 114},
    {"F4", 115},
    {"F5", 116},
    {"F6", 117},
    {"F7", 118},
    {"F8", 119},
    {"F9", 120},
    {"F10", 121},
    {"F11", 122},
    {"F12", 123},
    {"Meta", 91},
    {"", 0},
    {"", 0},
    {"ZenkakuHankaku", 244},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"Shift", 161},
    {"Control", 163},
    {"Alt", 165},
    {"Meta", 92},
    {"PageUp", 33},
    {"PageDown", 34},
    {"End", 35},
    {"Home", 36},
    {"ArrowLeft", 37},
    {"ArrowUp", 38},
    {"ArrowRight", 39},
    {"ArrowDown", 40},
    {"Insert", 45},
    {"Delete", 46},
}};

// Pairs a single modifier bit with the key code its events carry.
struct ModifierKey {
  KeyModifierMask mask;
  int key_code;
};

// In the order modifiers are pressed; released in reverse.
constexpr std::array<ModifierKey, 4> kModifierKeys = {{
    {kShiftKeyModifierMask, 16},
    {kControlKeyModifierMask, 17},
    {kAltKeyModifierMask, 18},
    {kMetaKeyModifierMask, 91},
}};

// Maps a character or a special key's code point to the code string of its key; 'a' and 'A' share
// the row "KeyA".
struct KeyCodeRow {
  char16_t character;
  char16_t shifted_character;  // 0 for none.
  const char* code;
};

// Searched in order: the first row that holds a character wins, so "<" is
// "Comma" and ">" is "IntlBackslash".
constexpr KeyCodeRow kKeyCodeTable[] = {
    {u'`', u'~', "Backquote"},
    {u'\\', u'|', "Backslash"},
    {0xE003, 0, "Backspace"},
    {u'[', u'{', "BracketLeft"},
    {u']', u'}', "BracketRight"},
    {u',', u'<', "Comma"},
    {u'0', u')', "Digit0"},
    {u'1', u'!', "Digit1"},
    {u'2', u'@', "Digit2"},
    {u'3', u'#', "Digit3"},
    {u'4', u'$', "Digit4"},
    {u'5', u'%', "Digit5"},
    {u'6', u'^', "Digit6"},
    {u'7', u'&', "Digit7"},
    {u'8', u'*', "Digit8"},
    {u'9', u'(', "Digit9"},
    {u'=', u'+', "Equal"},
    {u'<', u'>', "IntlBackslash"},
    {u'a', u'A', "KeyA"},
    {u'b', u'B', "KeyB"},
    {u'c', u'C', "KeyC"},
    {u'd', u'D', "KeyD"},
    {u'e', u'E', "KeyE"},
    {u'f', u'F', "KeyF"},
    {u'g', u'G', "KeyG"},
    {u'h', u'H', "KeyH"},
    {u'i', u'I', "KeyI"},
    {u'j', u'J', "KeyJ"},
    {u'k', u'K', "KeyK"},
    {u'l', u'L', "KeyL"},
    {u'm', u'M', "KeyM"},
    {u'n', u'N', "KeyN"},
    {u'o', u'O', "KeyO"},
    {u'p', u'P', "KeyP"},
    {u'q', u'Q', "KeyQ"},
    {u'r', u'R', "KeyR"},
    {u's', u'S', "KeyS"},
    {u't', u'T', "KeyT"},
    {u'u', u'U', "KeyU"},
    {u'v', u'V', "KeyV"},
    {u'w', u'W', "KeyW"},
    {u'x', u'X', "KeyX"},
    {u'y', u'Y', "KeyY"},
    {u'z', u'Z', "KeyZ"},
    {u'-', u'_', "Minus"},
    {u'.', u'>', "Period"},
    {u'\'', u'"', "Quote"},
    {u';', u':', "Semicolon"},
    {u'/', u'?', "Slash"},
    {0xE00A, 0, "AltLeft"},
    {0xE052, 0, "AltRight"},
    {0xE009, 0, "ControlLeft"},
    {0xE051, 0, "ControlRight"},
    {0xE006, 0, "Enter"},
    {0xE03D, 0, "MetaLeft"},
    {0xE053, 0, "MetaRight"},
    {0xE008, 0, "ShiftLeft"},
    {0xE050, 0, "ShiftRight"},
    {u' ', 0xE00D, "Space"},
    {0xE004, 0, "Tab"},
    {0xE017, 0, "Delete"},
    {0xE010, 0, "End"},
    {0xE002, 0, "Help"},
    {0xE011, 0, "Home"},
    {0xE016, 0, "Insert"},
    {0xE00F, 0, "PageDown"},
    {0xE00E, 0, "PageUp"},
    {0xE015, 0, "ArrowDown"},
    {0xE012, 0, "ArrowLeft"},
    {0xE014, 0, "ArrowRight"},
    {0xE013, 0, "ArrowUp"},
    {0xE00C, 0, "Escape"},
    {0xE031, 0, "F1"},
    {0xE032, 0, "F2"},
    {0xE033, 0, "F3"},
    {0xE034, 0, "F4"},
    {0xE035, 0, "F5"},
    {0xE036, 0, "F6"},
    {0xE037, 0, "F7"},
    {0xE038, 0, "F8"},
    {0xE039, 0, "F9"},
    {0xE03A, 0, "F10"},
    {0xE03B, 0, "F11"},
    {0xE03C, 0, "F12"},
    {0xE01A, 0xE05C, "Numpad0"},
    {0xE01B, 0xE056, "Numpad1"},
    {0xE01C, 0xE05B, "Numpad2"},
    {0xE01D, 0xE055, "Numpad3"},
    {0xE01E, 0xE058, "Numpad4"},
    {0xE01F, 0, "Numpad5"},
    {0xE020, 0xE05A, "Numpad6"},
    {0xE021, 0xE057, "Numpad7"},
    {0xE022, 0xE059, "Numpad8"},
    {0xE023, 0xE054, "Numpad9"},
    {0xE025, 0, "NumpadAdd"},
    {0xE026, 0, "NumpadComma"},
    {0xE028, 0xE05D, "NumpadDecimal"},
    {0xE029, 0, "NumpadDivide"},
    {0xE007, 0, "NumpadEnter"},
    {0xE024, 0, "NumpadMultiply"},
    {0xE027, 0, "NumpadSubtract"},
};

bool IsSpecialKey(char16_t key) { return key >= kFirstSpecialKey && key <= kLastSpecialKey; }

// Requires IsSpecialKey(key); the index would fall outside the table for any other key.
const SpecialKey& GetSpecialKey(char16_t key) { return kSpecialKeys[key - kFirstSpecialKey]; }

// Requires IsModifierKey(key), since the default branch takes whatever is left for Meta. Both
// hands share one bit, so left and right Shift act on the same state.
KeyModifierMask ModifierMaskOf(char16_t key) {
  switch (key) {
    case 0xE008:
    case 0xE050:
      return kShiftKeyModifierMask;
    case 0xE009:
    case 0xE051:
      return kControlKeyModifierMask;
    case 0xE00A:
    case 0xE052:
      return kAltKeyModifierMask;
    default:
      return kMetaKeyModifierMask;
  }
}

// The key code both hands' forms type with in a key string.
int UnlocatedModifierKeyCode(KeyModifierMask mask) {
  // Compares whole masks, so it expects exactly one modifier bit; Shift combined with Control
  // matches no row and gives 0.
  for (const ModifierKey& modifier : kModifierKeys) {
    if (modifier.mask == mask) return modifier.key_code;
  }
  return 0;
}

bool IsKeypadDigit(int key_code) { return key_code >= 96 && key_code <= 105; }

// Special keys and control characters whose key code types a character.
bool KeyCodeHasText(int key_code) {
  // Tab, space, the keypad range and the codes of ";", "=" and "," pass; an arrow such as 37 or a
  // function key such as 112 does not. Return never gets here, because the caller deals with it
  // first.
  return key_code == 9 || key_code == 32 || (key_code >= 96 && key_code <= 111) || (key_code >= 186 && key_code <= 188);
}

// The text a key types without the held modifiers and with them. Both empty marks a key that types
// nothing.
struct KeyTexts {
  std::string unmodified;
  std::string modified;
};

// The texts of a special key or a control character with the modifiers held.
Status TextsOfFixedKey(int key_code, KeyModifierMask modifiers, KeyTexts* texts) {
  // Return types "\r" whatever modifiers are held, without a conversion.
  if (key_code == kReturnKeyCode) {
    texts->unmodified = texts->modified = kReturnText;
    return Status(kOk);
  }
  // The texts stay as passed in, which is empty for a fresh KeyTexts, so arrows and function keys
  // succeed without text.
  if (!KeyCodeHasText(key_code)) return Status(kOk);
  // Keypad digit codes stand for digits only while Num Lock is on, so the bit is added to make 97
  // convert to "1". It serves the conversion alone and does not reach the event's modifiers.
  const KeyModifierMask keypad = IsKeypadDigit(key_code) ? kNumLockKeyModifierMask : 0;
  std::string error;
  if (!ConvertKeyCodeToText(key_code, keypad, &texts->unmodified, &error) ||
      !ConvertKeyCodeToText(key_code, keypad | modifiers, &texts->modified, &error)) {
    return Status(kUnknownError, error);
  }
  return Status(kOk);
}

// The texts of a key found on the layout; a key whose text is empty under
// either set of modifiers types nothing (Control+C is a control character).
Status TextsOfLayoutKey(int key_code, KeyModifierMask all_modifiers, KeyTexts* texts) {
  std::string error;
  if (!ConvertKeyCodeToText(key_code, 0, &texts->unmodified, &error) ||
      !ConvertKeyCodeToText(key_code, all_modifiers, &texts->modified, &error)) {
    return Status(kUnknownError, error);
  }
  // Clearing both keeps Control+C from holding on to "c" as its unmodified text when the modified
  // one is empty.
  if (texts->unmodified.empty() || texts->modified.empty()) *texts = KeyTexts();
  return Status(kOk);
}

// Callers decide whether `modifiers` includes the key itself: the key-down of a sticky modifier
// does, a temporary press around a typed key does not.
KeyEvent ModifierKeyEvent(KeyEventType type, int key_code, KeyModifierMask modifiers) {
  KeyEventBuilder builder;
  return builder.SetType(type)->SetKeyCode(key_code)->SetModifiers(modifiers)->Build();
}

// Goes through the table forwards, and each key-up carries mask 0 even while later modifiers are
// still to come: with Control, Alt and Meta held, the key-ups are 17, 18 and 91.
void ReleaseStickyModifiers(KeyModifierMask* sticky_modifiers, std::vector<KeyEvent>* events) {
  for (const ModifierKey& modifier : kModifierKeys) {
    if (*sticky_modifiers & modifier.mask) events->push_back(ModifierKeyEvent(kKeyUpEventType, modifier.key_code, 0));
  }
  *sticky_modifiers = 0;
}

// Flips the bit first and reads the event type from the result, so the event carries the mask
// after the change. With Control, Alt and Meta held (mask 7), a Control key gives a key-up with
// mask 5.
void ToggleModifier(char16_t key, KeyModifierMask* sticky_modifiers, std::vector<KeyEvent>* events) {
  const KeyModifierMask mask = ModifierMaskOf(key);
  *sticky_modifiers ^= mask;
  const KeyEventType type = (*sticky_modifiers & mask) ? kRawKeyDownEventType : kKeyUpEventType;
  events->push_back(ModifierKeyEvent(type, UnlocatedModifierKeyCode(mask), *sticky_modifiers));
}

// Appends the events of one typed key: the modifiers it needs beyond the
// sticky ones pressed around it.
void AddTypedKeyEvents(int key_code, KeyModifierMask all_modifiers, KeyModifierMask sticky_modifiers,
                       const KeyTexts& texts, std::vector<KeyEvent>* events) {
  // A sticky modifier must not be pressed again here, or the key-up that follows would end it. For
  // "B" with nothing sticky, Shift is extra and is pressed and released around the key; with Shift
  // sticky, only B's own events appear.
  const KeyModifierMask extra = all_modifiers & ~sticky_modifiers;
  for (const ModifierKey& modifier : kModifierKeys) {
    if (extra & modifier.mask)
      events->push_back(ModifierKeyEvent(kRawKeyDownEventType, modifier.key_code, sticky_modifiers));
  }
  // The typed key's events carry all the modifiers, while the temporary presses around it carry
  // just the sticky mask.
  KeyEventBuilder builder;
  builder.SetModifiers(all_modifiers)
      ->SetText(texts.unmodified, texts.modified)
      ->SetKeyCode(key_code)
      ->Generate(events);
  // Reverse order makes the temporary modifiers nest: the last one pressed is the first one
  // released.
  for (auto it = kModifierKeys.rbegin(); it != kModifierKeys.rend(); ++it) {
    if (extra & it->mask) events->push_back(ModifierKeyEvent(kKeyUpEventType, it->key_code, sticky_modifiers));
  }
}

// The key code, the modifiers and the texts of a key that is neither a
// modifier nor a special key, as the layout types it. `skip` is set for keys
// that type nothing at all.
struct LayoutKey {
  // Stays 0 for a character the layout has no key for; such a character goes out as text alone.
  int key_code = 0;
  KeyModifierMask modifiers = 0;
  KeyTexts texts;
  bool skip = false;
};

Status ResolveLayoutKey(char16_t key, const std::string& key_text, KeyModifierMask modifiers, LayoutKey* result) {
  result->modifiers = modifiers;
  // Control characters have fixed key codes and bypass the layout. When this returns false it has
  // left the key code alone, so the lookup below still starts from 0.
  if (KeyCodeFromControlChar(key, &result->key_code, &result->skip)) {
    if (result->skip) return Status(kOk);
    return TextsOfFixedKey(result->key_code, modifiers, &result->texts);
  }
  KeyModifierMask necessary_modifiers = 0;
  std::string error;
  // A character missing from the layout is not an error: the error text stays empty and the key
  // code is 0, which the branch below turns into plain text.
  ConvertCharToKeyCode(key, &result->key_code, &necessary_modifiers, &error);
  if (!error.empty()) return Status(kUnknownError, error);
  // The layout can ask for modifiers of its own: "B" needs Shift, which joins those already held.
  result->modifiers |= necessary_modifiers;
  if (result->key_code == 0) {
    result->texts.unmodified = result->texts.modified = key_text;
    return Status(kOk);
  }
  return TextsOfLayoutKey(result->key_code, result->modifiers, &result->texts);
}

std::string CodeOfKey(char16_t key) {
  // In the shifted column 0 means "none", so a NUL character must not match a row.
  if (key == 0) return std::string();
  for (const KeyCodeRow& row : kKeyCodeTable) {
    // Either column may match: U+E05C finds "Numpad0" through the shifted one.
    if (row.character == key || (row.shifted_character != 0 && row.shifted_character == key)) return row.code;
  }
  return std::string();
}

// 1 is for the left-hand modifiers and U+E007, 2 for the right-hand modifiers, 3 for the keypad
// with its shifted forms, and 0 for the rest. U+E050 gives 2 and U+E01B gives 3.
int KeyLocation(char16_t key) {
  if ((key >= 0xE007 && key <= 0xE00A) || key == 0xE03D) return 1;
  if (key >= 0xE050 && key <= 0xE053) return 2;
  if ((key >= 0xE01A && key <= 0xE029) || (key >= 0xE054 && key <= 0xE05D)) return 3;
  return 0;
}

// Key actions tell the hands apart, unlike key strings: right Shift (U+E050) gives 161, while left
// Shift (U+E008) takes the default branch to the shared code 16.
int ActionModifierKeyCode(char16_t key) {
  switch (key) {
    case 0xE050:
      return 161;
    case 0xE051:
      return 163;
    case 0xE052:
      return 165;
    case 0xE053:
      return 92;
    default:
      return UnlocatedModifierKeyCode(ModifierMaskOf(key));
  }
}

}  // namespace

// `skip` is written on every call, but `key_code` keeps its old value when the result is false.
bool KeyCodeFromControlChar(char16_t key, int* key_code, bool* skip) {
  *skip = false;
  switch (key) {
    case u'\b':
      *key_code = 8;
      return true;
    case u'\t':
      *key_code = 9;
      return true;
    case u'\n':
      *key_code = kReturnKeyCode;
      return true;
    case u' ':
      *key_code = 32;
      return true;
    // Recognised but dropped, so "\r\n" types a single Enter, from its line feed.
    case u'\r':
      *key_code = 0;
      *skip = true;
      return true;
    default:
      return false;
  }
}

std::string GetKeyActionKeyName(const std::string& value) {
  // Just the first UTF-16 unit is examined. An unnamed special key falls back to the value itself.
  // Left and right Shift are both "Shift" and therefore share one entry in the pressed state.
  const std::u16string value_utf16 = ostrel::UTF8ToUTF16(value);
  if (!value_utf16.empty() && IsSpecialKey(value_utf16[0]) && *GetSpecialKey(value_utf16[0]).name)
    return GetSpecialKey(value_utf16[0]).name;
  return value;
}

bool IsModifierKey(char16_t key) {
  return key == 0xE008 || key == 0xE009 || key == 0xE00A || key == 0xE03D || (key >= 0xE050 && key <= 0xE053);
}

Status ConvertKeysToKeyEvents(const std::u16string& keys, bool release_modifiers, KeyModifierMask* modifiers,
                              std::vector<KeyEvent>* key_events) {
  // Appending U+E000 to a copy lets one loop serve both a release asked for by the flag and one
  // typed in the string.
  std::u16string all_keys = keys;
  if (release_modifiers) all_keys.push_back(kReleaseAllKey);
  // The loop works on local copies that are handed over at the end, so an early return leaves the
  // caller's mask and events as they were.
  KeyModifierMask sticky_modifiers = *modifiers;
  std::vector<KeyEvent> events;
  for (size_t i = 0; i < all_keys.size(); ++i) {
    const char16_t key = all_keys[i];
    // Must come before the special-key lookup: U+E000 is in that table with key code 0 and would
    // be reported as unknown.
    if (key == kReleaseAllKey) {
      ReleaseStickyModifiers(&sticky_modifiers, &events);
      continue;
    }
    // Modifiers lie in the special-key range too. Handled there, they would be pressed and
    // released at once instead of staying held.
    if (IsModifierKey(key)) {
      ToggleModifier(key, &sticky_modifiers, &events);
      continue;
    }
    LayoutKey resolved;
    if (IsSpecialKey(key)) {
      resolved.key_code = GetSpecialKey(key).key_code;
      // The reported index counts UTF-16 units from 0: "ab", Control and then U+E02A fail at index
      // 3.
      if (resolved.key_code == 0) {
        return Status(kUnknownError, ostrel::StringPrintf("unknown WebDriver key(%d) at string index (%zu)",
                                                          static_cast<int>(key), i));
      }
      // A special key needs no modifiers of its own, so none are pressed around it.
      resolved.modifiers = sticky_modifiers;
      Status status = TextsOfFixedKey(resolved.key_code, sticky_modifiers, &resolved.texts);
      if (status.IsError()) return status;
    } else {
      Status status =
          ResolveLayoutKey(key, ostrel::UTF16ToUTF8(std::u16string_view(&key, 1)), sticky_modifiers, &resolved);
      if (status.IsError()) return status;
      if (resolved.skip) continue;
    }
    AddTypedKeyEvents(resolved.key_code, resolved.modifiers, sticky_modifiers, resolved.texts, &events);
  }
  *key_events = std::move(events);
  *modifiers = sticky_modifiers;
  return Status(kOk);
}

Status ConvertKeyActionToKeyEvent(const ostrel::DictionaryValue& action, ostrel::DictionaryValue* input_state,
                                  bool is_key_down, std::vector<KeyEvent>* key_events) {
  std::string value;
  if (!action.GetStringWithoutPathExpansion("value", &value)) return Status(kUnknownError, "missing 'value'");
  const std::u16string value_utf16 = ostrel::UTF8ToUTF16(value);
  // A key beyond the Basic Multilingual Plane has no key on any layout; it is
  // typed as text (key code 0).
  const bool is_bmp_key = !value_utf16.empty() && (value_utf16[0] < 0xD800 || value_utf16[0] > 0xDFFF);
  // From here on, 0 marks a value without a single key; `is_bmp_key` keeps it away from the key
  // lookups.
  const char16_t key = is_bmp_key ? value_utf16[0] : 0;

  const std::string key_name = GetKeyActionKeyName(value);

  ostrel::DictionaryValue* pressed = nullptr;
  if (!input_state->GetDictionaryWithoutPathExpansion("pressed", &pressed))
    return Status(kUnknownError, "missing 'pressed'");
  // Releasing a key that is not held does nothing, and this is settled before "modifiers" is read.
  // A repeated press is not filtered and gives another event.
  if (!is_key_down && !pressed->HasKey(key_name)) return Status(kOk);

  const std::string code = is_bmp_key ? CodeOfKey(key) : std::string();
  int modifiers = 0;
  if (!input_state->GetIntegerWithoutPathExpansion("modifiers", &modifiers))
    return Status(kUnknownError, "missing 'modifiers'");

  const bool is_modifier = is_bmp_key && IsModifierKey(key);
  LayoutKey resolved;
  resolved.modifiers = modifiers;
  if (is_modifier) {
    resolved.key_code = ActionModifierKeyCode(key);
    const KeyModifierMask mask = ModifierMaskOf(key);
    // The event carries the mask after the change: pressing Shift on mask 0 gives 8, and releasing
    // it gives 0 again.
    resolved.modifiers = is_key_down ? (modifiers | mask) : (modifiers & ~mask);
  } else if (is_bmp_key && IsSpecialKey(key)) {
    resolved.key_code = GetSpecialKey(key).key_code;
    Status status = TextsOfFixedKey(resolved.key_code, modifiers, &resolved.texts);
    if (status.IsError()) return status;
  } else if (is_bmp_key) {
    // Modifiers the layout adds go into the event alone: "A" on mask 0 yields an event with Shift,
    // while the stored mask stays 0.
    Status status = ResolveLayoutKey(key, value, modifiers, &resolved);
    if (status.IsError()) return status;
    // A carriage return leaves here, before it could be recorded as pressed.
    if (resolved.skip) return Status(kOk);
  } else {
    resolved.texts.unmodified = resolved.texts.modified = value;
  }

  // Only now, with nothing left to fail, does the source's state change.
  if (is_modifier) input_state->SetInteger("modifiers", resolved.modifiers);
  if (is_key_down) {
    // The name may itself be a dot; "." has to stay one entry rather than be read as a path.
    pressed->SetWithoutPathExpansion(key_name, std::make_unique<ostrel::Value>(true));
  } else {
    pressed->RemoveKey(key_name);
  }

  KeyEventBuilder builder;
  builder.SetKeyCode(resolved.key_code)
      ->SetModifiers(resolved.modifiers)
      ->SetLocation(is_bmp_key ? KeyLocation(key) : 0)
      ->SetDefaultKey(key_name)
      ->SetCode(code)
      ->SetFromActions();
  if (!is_modifier) builder.SetText(resolved.texts.unmodified, resolved.texts.modified);
  // An action's press is one key-down that carries the text itself, where a key string sends a raw
  // key-down and a separate char event.
  builder.SetType(is_key_down ? kKeyDownEventType : kKeyUpEventType);
  key_events->push_back(builder.Build());
  return Status(kOk);
}
