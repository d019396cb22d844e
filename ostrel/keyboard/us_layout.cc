/*
 * Describes the US keyboard layout as constant tables and answers lookups by scanning them from
 * the top. One row ties a physical key to its key code and its plain and shifted "key" values.
 * Going from key code to physical key, the small table of sided modifiers is tried before the main
 * one; going from a physical key, only the main table is used. The two directions are therefore
 * not exact inverses: VKEY_RSHIFT leads to SHIFT_RIGHT, but SHIFT_RIGHT leads back to VKEY_SHIFT.
 * There is no mutable state, so calls can come in any order.
 */
#include "ostrel/keyboard/us_layout.h"

#include <algorithm>
#include <iterator>

namespace ostrel {

namespace {

// One key of the layout. In the main table a dom_code appears in a single row, while a key_code
// may appear in several. The views point at string literals, so results handed to callers stay
// valid for the life of the program.
struct UsLayoutKey {
  DomCode dom_code;
  // Not unique: VKEY_RETURN is on both ENTER and NUMPAD_ENTER, and VKEY_SHIFT, VKEY_CONTROL and
  // VKEY_MENU are each on a left and a right key.
  KeyboardCode key_code;
  // The value without Shift, and also the one used with Shift when shifted_key is empty.
  std::string_view key;
  std::string_view shifted_key = {};  // empty: Shift does not change the key
};

// In search order: where several keys share a key code, the first is the one
// that code stands for.
constexpr UsLayoutKey kUsLayoutKeys[] = {
    {DomCode::KEY_A, VKEY_A, "a", "A"},
    {DomCode::KEY_B, VKEY_B, "b", "B"},
    {DomCode::KEY_C, VKEY_C, "c", "C"},
    {DomCode::KEY_D, VKEY_D, "d", "D"},
    {DomCode::KEY_E, VKEY_E, "e", "E"},
    {DomCode::KEY_F, VKEY_F, "f", "F"},
    {DomCode::KEY_G, VKEY_G, "g", "G"},
    {DomCode::KEY_H, VKEY_H, "h", "H"},
    {DomCode::KEY_I, VKEY_I, "i", "I"},
    {DomCode::KEY_J, VKEY_J, "j", "J"},
    {DomCode::KEY_K, VKEY_K, "k", "K"},
    {DomCode::KEY_L, VKEY_L, "l", "L"},
    {DomCode::KEY_M, VKEY_M, "m", "M"},
    {DomCode::KEY_N, VKEY_N, "n", "N"},
    {DomCode::KEY_O, VKEY_O, "o", "O"},
    {DomCode::KEY_P, VKEY_P, "p", "P"},
    {DomCode::KEY_Q, VKEY_Q, "q", "Q"},
    {DomCode::KEY_R, VKEY_R, "r", "R"},
    {DomCode::KEY_S, VKEY_S, "s", "S"},
    {DomCode::KEY_T, VKEY_T, "t", "T"},
    {DomCode::KEY_U, VKEY_U, "u", "U"},
    {DomCode::KEY_V, VKEY_V, "v", "V"},
    {DomCode::KEY_W, VKEY_W, "w", "W"},
    {DomCode::KEY_X, VKEY_X, "x", "X"},
    {DomCode::KEY_Y, VKEY_Y, "y", "Y"},
    {DomCode::KEY_Z, VKEY_Z, "z", "Z"},
    {DomCode::DIGIT1, VKEY_1, "1", "!"},
    {DomCode::DIGIT2, VKEY_2, "2", "@"},
    {DomCode::DIGIT3, VKEY_3, "3", "#"},
    {DomCode::DIGIT4, VKEY_4, "4", "$"},
    {DomCode::DIGIT5, VKEY_5, "5", "%"},
    {DomCode::DIGIT6, VKEY_6, "6", "^"},
    {DomCode::DIGIT7, VKEY_7, "7", "&"},
    {DomCode::DIGIT8, VKEY_8, "8", "*"},
    {DomCode::DIGIT9, VKEY_9, "9", "("},
    {DomCode::DIGIT0, VKEY_0, "0", ")"},
    {DomCode::ENTER, VKEY_RETURN, "Enter"},
    {DomCode::ESCAPE, VKEY_ESCAPE, "Escape"},
    {DomCode::BACKSPACE, VKEY_BACK, "Backspace"},
    {DomCode::TAB, VKEY_TAB, "Tab"},
    {DomCode::SPACE, VKEY_SPACE, " "},
    {DomCode::MINUS, VKEY_OEM_MINUS, "-", "_"},
    {DomCode::EQUAL, VKEY_OEM_PLUS, "=", "+"},
    {DomCode::BRACKET_LEFT, VKEY_OEM_4, "[", "{"},
    {DomCode::BRACKET_RIGHT, VKEY_OEM_6, "]", "}"},
    {DomCode::BACKSLASH, VKEY_OEM_5, "\\", "|"},
    {DomCode::SEMICOLON, VKEY_OEM_1, ";", ":"},
    {DomCode::QUOTE, VKEY_OEM_7, "'", "\""},
    {DomCode::BACKQUOTE, VKEY_OEM_3, "`", "~"},
    {DomCode::COMMA, VKEY_OEM_COMMA, ",", "<"},
    {DomCode::PERIOD, VKEY_OEM_PERIOD, ".", ">"},
    {DomCode::SLASH, VKEY_OEM_2, "/", "?"},
    {DomCode::INTL_BACKSLASH, VKEY_OEM_102, "\\", "|"},
    {DomCode::CAPS_LOCK, VKEY_CAPITAL, "CapsLock"},
    {DomCode::F1, VKEY_F1, "F1"},
    {DomCode::F2, VKEY_F2, "F2"},
    {DomCode::F3, VKEY_F3, "F3"},
    {DomCode::F4, VKEY_F4, "F4"},
    {DomCode::F5, VKEY_F5, "F5"},
    {DomCode::F6, VKEY_F6, "F6"},
    {DomCode::F7, VKEY_F7, "F7"},
    {DomCode::F8, VKEY_F8, "F8"},
    {DomCode::F9, VKEY_F9, "F9"},
    {DomCode::F10, VKEY_F10, "F10"},
    {DomCode::F11, VKEY_F11, "F11"},
    {DomCode::F12, VKEY_F12, "F12"},
    {DomCode::F13, VKEY_F13, "F13"},
    {DomCode::F14, VKEY_F14, "F14"},
    {DomCode::F15, VKEY_F15, "F15"},
    {DomCode::F16, VKEY_F16, "F16"},
    {DomCode::F17, VKEY_F17, "F17"},
    {DomCode::F18, VKEY_F18, "F18"},
    {DomCode::F19, VKEY_F19, "F19"},
    {DomCode::F20, VKEY_F20, "F20"},
    {DomCode::F21, VKEY_F21, "F21"},
    {DomCode::F22, VKEY_F22, "F22"},
    {DomCode::F23, VKEY_F23, "F23"},
    {DomCode::F24, VKEY_F24, "F24"},
    {DomCode::PRINT_SCREEN, VKEY_SNAPSHOT, "PrintScreen"},
    {DomCode::SCROLL_LOCK, VKEY_SCROLL, "ScrollLock"},
    {DomCode::PAUSE, VKEY_PAUSE, "Pause"},
    {DomCode::INSERT, VKEY_INSERT, "Insert"},
    {DomCode::HOME, VKEY_HOME, "Home"},
    {DomCode::PAGE_UP, VKEY_PRIOR, "PageUp"},
    {DomCode::DELETE, VKEY_DELETE, "Delete"},
    {DomCode::END, VKEY_END, "End"},
    {DomCode::PAGE_DOWN, VKEY_NEXT, "PageDown"},
    {DomCode::ARROW_RIGHT, VKEY_RIGHT, "ArrowRight"},
    {DomCode::ARROW_LEFT, VKEY_LEFT, "ArrowLeft"},
    {DomCode::ARROW_DOWN, VKEY_DOWN, "ArrowDown"},
    {DomCode::ARROW_UP, VKEY_UP, "ArrowUp"},
    {DomCode::NUM_LOCK, VKEY_NUMLOCK, "NumLock"},
    {DomCode::NUMPAD_DIVIDE, VKEY_DIVIDE, "/"},
    {DomCode::NUMPAD_MULTIPLY, VKEY_MULTIPLY, "*"},
    {DomCode::NUMPAD_SUBTRACT, VKEY_SUBTRACT, "-"},
    {DomCode::NUMPAD_ADD, VKEY_ADD, "+"},
    {DomCode::NUMPAD_ENTER, VKEY_RETURN, "Enter"},
    {DomCode::NUMPAD0, VKEY_NUMPAD0, "0"},
    {DomCode::NUMPAD1, VKEY_NUMPAD1, "1"},
    {DomCode::NUMPAD2, VKEY_NUMPAD2, "2"},
    {DomCode::NUMPAD3, VKEY_NUMPAD3, "3"},
    {DomCode::NUMPAD4, VKEY_NUMPAD4, "4"},
    {DomCode::NUMPAD5, VKEY_NUMPAD5, "5"},
    {DomCode::NUMPAD6, VKEY_NUMPAD6, "6"},
    {DomCode::NUMPAD7, VKEY_NUMPAD7, "7"},
    {DomCode::NUMPAD8, VKEY_NUMPAD8, "8"},
    {DomCode::NUMPAD9, VKEY_NUMPAD9, "9"},
    {DomCode::NUMPAD_DECIMAL, VKEY_DECIMAL, "."},
    {DomCode::NUMPAD_COMMA, VKEY_SEPARATOR, ","},
    {DomCode::CONTEXT_MENU, VKEY_APPS, "ContextMenu"},
    {DomCode::HELP, VKEY_HELP, "Help"},
    {DomCode::SELECT, VKEY_SELECT, "Select"},
    {DomCode::KANA_MODE, VKEY_KANA, "KanaMode"},
    {DomCode::LANG2, VKEY_HANJA, "HanjaMode"},
    {DomCode::CONVERT, VKEY_CONVERT, "Convert"},
    {DomCode::NON_CONVERT, VKEY_NONCONVERT, "NonConvert"},
    {DomCode::CONTROL_LEFT, VKEY_CONTROL, "Control"},
    {DomCode::CONTROL_RIGHT, VKEY_CONTROL, "Control"},
    {DomCode::SHIFT_LEFT, VKEY_SHIFT, "Shift"},
    {DomCode::SHIFT_RIGHT, VKEY_SHIFT, "Shift"},
    {DomCode::ALT_LEFT, VKEY_MENU, "Alt"},
    {DomCode::ALT_RIGHT, VKEY_MENU, "Alt"},
    {DomCode::META_LEFT, VKEY_LWIN, "Meta"},
    {DomCode::META_RIGHT, VKEY_RWIN, "Meta"},
    {DomCode::SLEEP, VKEY_SLEEP, "Standby"},
    {DomCode::BROWSER_BACK, VKEY_BROWSER_BACK, "BrowserBack"},
    {DomCode::BROWSER_FORWARD, VKEY_BROWSER_FORWARD, "BrowserForward"},
    {DomCode::BROWSER_REFRESH, VKEY_BROWSER_REFRESH, "BrowserRefresh"},
    {DomCode::BROWSER_STOP, VKEY_BROWSER_STOP, "BrowserStop"},
    {DomCode::BROWSER_SEARCH, VKEY_BROWSER_SEARCH, "BrowserSearch"},
    {DomCode::BROWSER_FAVORITES, VKEY_BROWSER_FAVORITES, "BrowserFavorites"},
    {DomCode::BROWSER_HOME, VKEY_BROWSER_HOME, "BrowserHome"},
    {DomCode::AUDIO_VOLUME_MUTE, VKEY_VOLUME_MUTE, "AudioVolumeMute"},
    {DomCode::AUDIO_VOLUME_DOWN, VKEY_VOLUME_DOWN, "AudioVolumeDown"},
    {DomCode::AUDIO_VOLUME_UP, VKEY_VOLUME_UP, "AudioVolumeUp"},
    {DomCode::MEDIA_TRACK_NEXT, VKEY_MEDIA_NEXT_TRACK, "MediaTrackNext"},
    {DomCode::MEDIA_TRACK_PREVIOUS, VKEY_MEDIA_PREV_TRACK, "MediaTrackPrevious"},
    {DomCode::MEDIA_STOP, VKEY_MEDIA_STOP, "MediaStop"},
    {DomCode::MEDIA_PLAY_PAUSE, VKEY_MEDIA_PLAY_PAUSE, "MediaPlayPause"},
    {DomCode::LAUNCH_MAIL, VKEY_MEDIA_LAUNCH_MAIL, "LaunchMail"},
    {DomCode::MEDIA_SELECT, VKEY_MEDIA_LAUNCH_MEDIA_SELECT, "LaunchMediaPlayer"},
    {DomCode::LAUNCH_APP1, VKEY_MEDIA_LAUNCH_APP1, "LaunchApplication1"},
    {DomCode::LAUNCH_APP2, VKEY_MEDIA_LAUNCH_APP2, "LaunchApplication2"},
};

// Codes that name one side of a modifier pair.
constexpr UsLayoutKey kLocatedModifierKeys[] = {
    {DomCode::SHIFT_LEFT, VKEY_LSHIFT, "Shift"},
    {DomCode::SHIFT_RIGHT, VKEY_RSHIFT, "Shift"},
    {DomCode::CONTROL_LEFT, VKEY_LCONTROL, "Control"},
    {DomCode::CONTROL_RIGHT, VKEY_RCONTROL, "Control"},
    {DomCode::ALT_LEFT, VKEY_LMENU, "Alt"},
    {DomCode::ALT_RIGHT, VKEY_RMENU, "Alt"},
};

// Returns the first row that satisfies the predicate, or null when there is none. Taking the array
// by reference lets N be deduced, so the same helper serves both tables despite their different
// lengths. The pointer refers to a constant table, so nobody has to free it.
template <size_t N, typename Predicate>
const UsLayoutKey* Find(const UsLayoutKey (&table)[N], Predicate predicate) {
  // std::find_if stops at the first match, which is what gives row order its meaning. Moving
  // NUMPAD_ENTER above ENTER would make VKEY_RETURN stand for the keypad key.
  const UsLayoutKey* found = std::find_if(std::begin(table), std::end(table), predicate);
  return found == std::end(table) ? nullptr : found;
}

// Searches the main table alone. The sided modifier rows repeat physical keys that are already in
// it, so leaving them out loses no key and makes the unsided code the answer for both sides.
const UsLayoutKey* FindByDomCode(DomCode dom_code) {
  return Find(kUsLayoutKeys, [dom_code](const UsLayoutKey& entry) { return entry.dom_code == dom_code; });
}

}  // namespace

// Tries the sided modifiers, then the main table. VKEY_RCONTROL matches in the first and gives
// CONTROL_RIGHT; VKEY_CONTROL misses there and gives CONTROL_LEFT, the earlier of its two rows in
// the main table.
DomCode UsLayoutKeyboardCodeToDomCode(KeyboardCode key_code) {
  // No row carries VKEY_UNKNOWN, so this spares two full scans that would end in NONE anyway.
  if (key_code == VKEY_UNKNOWN) return DomCode::NONE;
  auto has_code = [key_code](const UsLayoutKey& entry) { return entry.key_code == key_code; };
  const UsLayoutKey* found = Find(kLocatedModifierKeys, has_code);
  // The main table has no rows for the sided codes such as VKEY_LSHIFT, so without the search
  // before this one they would come out as NONE.
  if (!found) found = Find(kUsLayoutKeys, has_code);
  return found ? found->dom_code : DomCode::NONE;
}

// Gives the unsided code for modifiers: ALT_LEFT and ALT_RIGHT both yield VKEY_MENU. A caller that
// needs the side must keep the DomCode, because the key code no longer tells it.
KeyboardCode DomCodeToUsLayoutKeyboardCode(DomCode dom_code) {
  const UsLayoutKey* found = FindByDomCode(dom_code);
  return found ? found->key_code : VKEY_UNKNOWN;
}

// Only the EF_SHIFT_DOWN bit is read. For KEY_A, flags of 3 (Shift and Control) give 3 & 1 = 1 and
// so "A", while flags of 2 (Control) give 0 and so "a". EventFlags has no Caps Lock bit, so letter
// case follows Shift alone.
std::string_view DomCodeToUsLayoutKey(DomCode dom_code, int event_flags) {
  const UsLayoutKey* found = FindByDomCode(dom_code);
  if (!found) return {};
  // The empty check keeps Shift from blanking keys that have one value. With Shift held, DIGIT8
  // gives "*", but NUMPAD8 has no shifted_key and still gives "8", just as ENTER still gives
  // "Enter".
  bool shifted = (event_flags & EF_SHIFT_DOWN) && !found->shifted_key.empty();
  return shifted ? found->shifted_key : found->key;
}

}  // namespace ostrel
