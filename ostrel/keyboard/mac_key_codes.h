#ifndef OSTREL_KEYBOARD_MAC_KEY_CODES_H_
#define OSTREL_KEYBOARD_MAC_KEY_CODES_H_

#include <cstddef>
#include <span>

namespace ostrel {

struct WindowsToMacKeyCodeEntry {
  int windows_key_code;
  int mac_key_code;  // -1: no such key on a Mac keyboard
};

inline constexpr size_t kWindowsToMacKeyCodeTableSize = 167;

// One entry for each Windows virtual-key code, ordered by that code.
std::span<const WindowsToMacKeyCodeEntry> WindowsToMacKeyCodeTable();

// The macOS virtual key code of the key with the Windows virtual-key code
// `windows_key_code`; -1 when a Mac keyboard has no such key or the code is
// not one.
int WindowsToMacKeyCode(int windows_key_code);

}  // namespace ostrel

#endif  // OSTREL_KEYBOARD_MAC_KEY_CODES_H_
