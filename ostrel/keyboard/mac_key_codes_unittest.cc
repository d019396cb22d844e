/*
 * Checks the Windows to macOS key code table through its lookup function. The first test compares
 * the lookup with the table itself, and the second with fixed pairs, which also catches a wrong
 * value that table and lookup agree on.
 */
#include "ostrel/keyboard/mac_key_codes.h"

#include "gtest/gtest.h"
#include "ostrel/keyboard/keyboard_codes.h"

namespace ostrel {
namespace {

TEST(MacKeyCodesTest, CoversEveryWindowsKeyCode) {
  std::span<const WindowsToMacKeyCodeEntry> table = WindowsToMacKeyCodeTable();
  EXPECT_EQ(table.size(), 167u);
  // Fails if two rows share a Windows code but differ in their Mac code, since the lookup can
  // return just one of them.
  for (const WindowsToMacKeyCodeEntry& entry : table) {
    EXPECT_EQ(WindowsToMacKeyCode(entry.windows_key_code), entry.mac_key_code);
  }
}

TEST(MacKeyCodesTest, MapsKnownKeys) {
  const struct {
    int windows;
    // 0 is a real Mac code (VKEY_A), so a missing key has to be -1.
    int mac;
  } kCases[] = {
      {VKEY_A, 0x00},
      {VKEY_S, 0x01},
      {VKEY_Z, 0x06},
      {VKEY_1, 0x12},
      {VKEY_5, 0x17},
      {VKEY_6, 0x16},
      {VKEY_0, 0x1D},
      {VKEY_RETURN, 0x24},
      {VKEY_TAB, 0x30},
      {VKEY_SPACE, 0x31},
      {VKEY_ESCAPE, 0x35},
      {VKEY_BACK, 0x33},
      {VKEY_DELETE, 0x75},
      {VKEY_LEFT, 0x7B},
      {VKEY_F1, 0x7A},
      {VKEY_NUMPAD0, 0x52},
      {VKEY_OEM_3, 0x32},
      {VKEY_LWIN, 0x37},
      {VKEY_RSHIFT, 0x3C},
      // No Mac key, and codes that are no key at all.
      {VKEY_PAUSE, -1},
      {VKEY_F24, -1},
      {VKEY_UNKNOWN, -1},
      {0xE8, -1},
      {256, -1},
      {-5, -1},
  };
  for (const auto& test_case : kCases) {
    EXPECT_EQ(WindowsToMacKeyCode(test_case.windows), test_case.mac) << test_case.windows;
  }
}

}  // namespace
}  // namespace ostrel
