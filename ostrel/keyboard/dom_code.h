#ifndef OSTREL_KEYBOARD_DOM_CODE_H_
#define OSTREL_KEYBOARD_DOM_CODE_H_

#include <cstdint>
#include <string_view>

namespace ostrel {

// A physical key, valued by its USB HID usage (page << 16 | usage).
enum class DomCode : uint32_t {
  NONE = 0,
#define DOM_CODE(usage, name, code_string) name = usage,
#include "ostrel/keyboard/dom_code_data.inc"
#undef DOM_CODE
};

// The UI Events "code" value ("KeyA", "Enter", "ShiftLeft"); "" for NONE.
std::string_view DomCodeToCodeString(DomCode dom_code);
// The physical key a "code" value names; NONE when it names none (case matters).
DomCode CodeStringToDomCode(std::string_view code_string);

}  // namespace ostrel

#endif  // OSTREL_KEYBOARD_DOM_CODE_H_
