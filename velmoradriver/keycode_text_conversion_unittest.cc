/*
 * Runs both conversions over tables of cases, one for each direction between key codes and text.
 * The outputs of the first start out stale or zeroed, so a case also shows what a call clears or
 * leaves alone. Key codes and characters are streamed into the failure messages to tell which row
 * broke.
 */
#include "velmoradriver/keycode_text_conversion.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// 255 passes the range check and finds no key, while -1 and 4096 are turned away before the layout
// is asked.
TEST(KeycodeTextConversionTest, TextOfKeyCodes) {
  struct Case {
    int key_code;
    KeyModifierMask modifiers;
    const char* text;
  } cases[] = {
      {65, 0, "a"},
      {65, kShiftKeyModifierMask, "A"},
      {65, kAltKeyModifierMask | kMetaKeyModifierMask, "a"},
      {67, kControlKeyModifierMask, ""},  // Control+C is a control character.
      {49, kControlKeyModifierMask, "1"},
      {49, kShiftKeyModifierMask, "!"},
      {9, 0, ""},  // Tab
      {13, 0, ""},
      {32, 0, " "},
      {97, kNumLockKeyModifierMask, "1"},
      {186, kShiftKeyModifierMask, ":"},
      {0, 0, ""},
      {255, 0, ""},  // No key of the layout.
      {-1, 0, ""},
      {4096, 0, ""},
  };
  for (const Case& c : cases) {
    std::string text = "stale";
    std::string error = "stale";
    EXPECT_TRUE(ConvertKeyCodeToText(c.key_code, c.modifiers, &text, &error));
    EXPECT_EQ(c.text, text) << c.key_code << " " << c.modifiers;
    EXPECT_EQ("", error);
  }
}

// '/' gives 191 and '*' gives 56 with Shift because the search skips the keypad range.
TEST(KeycodeTextConversionTest, KeyOfCharacters) {
  struct Case {
    char16_t character;
    bool found;
    int key_code;
    KeyModifierMask modifiers;
  } cases[] = {
      {u'a', true, 65, 0},
      {u'A', true, 65, kShiftKeyModifierMask},
      {u'1', true, 49, 0},  // never the keypad's 97
      {u'!', true, 49, kShiftKeyModifierMask},
      {u' ', true, 32, 0},
      {u'/', true, 191, 0},
      {u'*', true, 56, kShiftKeyModifierMask},
      {0x00E9, false, 0, 0},
      {u'\t', false, 0, 0},
  };
  for (const Case& c : cases) {
    // Rows that find no key expect these zeros back, as a failed search writes neither.
    int key_code = 0;
    KeyModifierMask modifiers = 0;
    std::string error = "stale";
    EXPECT_EQ(c.found, ConvertCharToKeyCode(c.character, &key_code, &modifiers, &error))
        << static_cast<int>(c.character);
    EXPECT_EQ(c.key_code, key_code) << static_cast<int>(c.character);
    EXPECT_EQ(c.modifiers, modifiers) << static_cast<int>(c.character);
    EXPECT_EQ("", error);
  }
}

}  // namespace
