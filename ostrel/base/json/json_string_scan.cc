/*
 * Finds where a run of plain string bytes ends, in blocks of sixteen with SSE2 and byte by byte
 * for the rest. Both ways must agree on which bytes are special, since the distance to |end|
 * decides which of them sees a byte.
 */
#include "ostrel/base/json/json_string_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::json_internal {

namespace {

bool IsSpecialJsonByte(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

}  // namespace

const char* FindSpecialJsonByte(const char* begin, const char* end) {
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // As signed bytes, non-ASCII bytes are negative, so one signed comparison finds them and the
  // control characters together.
  const __m128i first_printable = _mm_set1_epi8(0x20);
  for (; end - p >= 16; p += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                   _mm_cmplt_epi8(chunk, first_printable));
    int mask = _mm_movemask_epi8(special);
    // Bit i of the mask belongs to byte i, so the lowest set bit is the first match: 0b101000
    // gives offset 3.
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p != end && !IsSpecialJsonByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace ostrel::json_internal
