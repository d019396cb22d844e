#ifndef OSTREL_BASE_JSON_JSON_STRING_SCAN_H_
#define OSTREL_BASE_JSON_JSON_STRING_SCAN_H_

#include <cstdint>
#include <string>

// Byte-level helpers shared by the JSON reader and writer. Both handle strings as runs of bytes
// that need no attention, skipped in bulk, broken by the few bytes that do.
namespace ostrel::json_internal {

// The first byte in [begin, end) that is '"', '\\', a control character (below 0x20) or not ASCII;
// |end| when there is none.
const char* FindSpecialJsonByte(const char* begin, const char* end);

// Decodes the UTF-8 sequence at |p| (p < end). Returns its length with the code point in
// |code_point|, or, for an ill-formed sequence, minus the length of its longest well-formed start
// (at least one byte), which is the part to replace by U+FFFD. Encoded surrogates and code points
// above U+10FFFF are ill-formed.
int DecodeUtf8(const char* p, const char* end, uint32_t* code_point);

void AppendUtf8(uint32_t code_point, std::string* out);

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace ostrel::json_internal

#endif  // OSTREL_BASE_JSON_JSON_STRING_SCAN_H_
