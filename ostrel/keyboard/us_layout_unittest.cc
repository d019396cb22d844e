/*
 * Tests the US layout lookups in both directions. The main test takes each key code to a physical
 * key and feeds that key to the "code" and "key" lookups, so one row checks the whole chain. The
 * other two cover codes without a key and the way back to key codes.
 */
#include "ostrel/keyboard/us_layout.h"

#include <string>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(UsLayoutTest, MapsKeyCodesToPhysicalKeysAndKeyValues) {
  const struct {
    KeyboardCode key_code;
    // Expected DomCodeToCodeString result, which names the physical key and its side.
    std::string_view code;
    std::string_view key;
    // Equal to key for keys that Shift does not change, though the layout table leaves its own
    // field empty for them.
    std::string_view shifted_key;
  } kCases[] = {
      {VKEY_A, "KeyA", "a", "A"},
      {VKEY_Z, "KeyZ", "z", "Z"},
      {VKEY_1, "Digit1", "1", "!"},
      {VKEY_0, "Digit0", "0", ")"},
      {VKEY_OEM_1, "Semicolon", ";", ":"},
      {VKEY_OEM_7, "Quote", "'", "\""},
      {VKEY_OEM_COMMA, "Comma", ",", "<"},
      {VKEY_SPACE, "Space", " ", " "},
      {VKEY_RETURN, "Enter", "Enter", "Enter"},
      {VKEY_TAB, "Tab", "Tab", "Tab"},
      {VKEY_BACK, "Backspace", "Backspace", "Backspace"},
      {VKEY_ESCAPE, "Escape", "Escape", "Escape"},
      {VKEY_LEFT, "ArrowLeft", "ArrowLeft", "ArrowLeft"},
      {VKEY_DOWN, "ArrowDown", "ArrowDown", "ArrowDown"},
      {VKEY_PRIOR, "PageUp", "PageUp", "PageUp"},
      {VKEY_DELETE, "Delete", "Delete", "Delete"},
      {VKEY_NUMPAD0, "Numpad0", "0", "0"},
      {VKEY_NUMPAD9, "Numpad9", "9", "9"},
      {VKEY_MULTIPLY, "NumpadMultiply", "*", "*"},
      {VKEY_SEPARATOR, "NumpadComma", ",", ","},
      {VKEY_DECIMAL, "NumpadDecimal", ".", "."},
      {VKEY_F1, "F1", "F1", "F1"},
      {VKEY_F12, "F12", "F12", "F12"},
      {VKEY_SHIFT, "ShiftLeft", "Shift", "Shift"},
      {VKEY_RSHIFT, "ShiftRight", "Shift", "Shift"},
      {VKEY_CONTROL, "ControlLeft", "Control", "Control"},
      {VKEY_RCONTROL, "ControlRight", "Control", "Control"},
      {VKEY_MENU, "AltLeft", "Alt", "Alt"},
      {VKEY_LWIN, "MetaLeft", "Meta", "Meta"},
      {VKEY_RWIN, "MetaRight", "Meta", "Meta"},
  };
  for (const auto& test_case : kCases) {
    SCOPED_TRACE(test_case.code);
    // A failed lookup gives NONE here, which then shows up below as empty strings in place of the
    // expected ones.
    DomCode dom_code = UsLayoutKeyboardCodeToDomCode(test_case.key_code);
    EXPECT_EQ(DomCodeToCodeString(dom_code), test_case.code);
    EXPECT_EQ(DomCodeToUsLayoutKey(dom_code, EF_NONE), test_case.key);
    EXPECT_EQ(DomCodeToUsLayoutKey(dom_code, EF_SHIFT_DOWN), test_case.shifted_key);
    // Only Shift changes the value; the keypad digits stay digits either way.
    EXPECT_EQ(DomCodeToUsLayoutKey(dom_code, EF_CONTROL_DOWN | EF_ALT_DOWN | EF_COMMAND_DOWN | EF_NUM_LOCK_ON),
              test_case.key);
  }
}

TEST(UsLayoutTest, UnknownCodesMapToNothing) {
  EXPECT_EQ(UsLayoutKeyboardCodeToDomCode(VKEY_UNKNOWN), DomCode::NONE);
  // 0xE8 has no row in either layout table, so this runs through both searches, unlike
  // VKEY_UNKNOWN, which returns early.
  EXPECT_EQ(UsLayoutKeyboardCodeToDomCode(static_cast<KeyboardCode>(0xE8)), DomCode::NONE);
  // With no row found, the result is empty before the Shift flag is looked at.
  EXPECT_EQ(DomCodeToUsLayoutKey(DomCode::NONE, EF_SHIFT_DOWN), "");
  EXPECT_EQ(DomCodeToUsLayoutKeyboardCode(DomCode::NONE), VKEY_UNKNOWN);
  // A physical key the US layout leaves without a value.
  EXPECT_EQ(DomCodeToUsLayoutKey(DomCode::INTL_RO, EF_NONE), "");
}

TEST(UsLayoutTest, PhysicalKeysGiveBackTheirKeyCodes) {
  // Holds just for codes that are the main table's own. VKEY_RSHIFT would fail here, as it comes
  // back as VKEY_SHIFT.
  for (KeyboardCode key_code : {VKEY_A, VKEY_9, VKEY_RETURN, VKEY_OEM_2, VKEY_NUMPAD5, VKEY_F24, VKEY_LWIN}) {
    EXPECT_EQ(DomCodeToUsLayoutKeyboardCode(UsLayoutKeyboardCodeToDomCode(key_code)), key_code);
  }
  // Both sides of a pair share the unlocated code, as do both Enter keys.
  EXPECT_EQ(DomCodeToUsLayoutKeyboardCode(DomCode::SHIFT_RIGHT), VKEY_SHIFT);
  // The reverse does not hold: VKEY_RETURN maps to ENTER, whose row comes first.
  EXPECT_EQ(DomCodeToUsLayoutKeyboardCode(DomCode::NUMPAD_ENTER), VKEY_RETURN);
}

}  // namespace
}  // namespace ostrel
