#ifndef OSTREL_BASE_JSON_JSON_STRING_SCAN_H_
#define OSTREL_BASE_JSON_JSON_STRING_SCAN_H_

// Byte-level helpers shared by the JSON reader and writer. Both handle strings as runs of bytes
// that need no attention, skipped in bulk, broken by the few bytes that do.
namespace ostrel::json_internal {

// The first byte in [begin, end) that is '"', '\\', a control character (below 0x20) or not ASCII;
// |end| when there is none.
const char* FindSpecialJsonByte(const char* begin, const char* end);

}  // namespace ostrel::json_internal

#endif  // OSTREL_BASE_JSON_JSON_STRING_SCAN_H_
