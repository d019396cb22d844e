#ifndef OSTREL_BASE_STRINGS_UTF8_H_
#define OSTREL_BASE_STRINGS_UTF8_H_

#include <cstddef>
#include <string>

namespace ostrel {

inline constexpr char32_t kUnicodeReplacementCharacter = 0xFFFD;

// One UTF-8 sequence read from the front of some bytes.
struct Utf8Sequence {
  // Meaningful only when |valid|.
  char32_t code_point;
  // Bytes read. For an ill-formed sequence, its longest well-formed start (at least one byte): the
  // part that one U+FFFD stands for, so that "\xE2\x82" before "A" loses two bytes, not the "A".
  int length;
  bool valid;
};

// Decodes the UTF-8 sequence at |p| (p < end). Overlong forms, encoded surrogates and code points
// above U+10FFFF are ill-formed. Out of line: the JSON reader and writer call it only for
// non-ASCII bytes, past runs they skip in bulk.
Utf8Sequence DecodeUtf8(const char* p, const char* end);

void AppendUtf8(char32_t code_point, std::string* out);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_UTF8_H_
