#include "ostrel/base/json/json_string_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::json_internal {

namespace {

bool IsSpecialJsonByte(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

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
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p != end && !IsSpecialJsonByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

int DecodeUtf8(const char* p, const char* end, uint32_t* code_point) {
  auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  int length;
  // The second byte has a narrower range after some lead bytes: that rules out overlong forms,
  // surrogates (after 0xED) and code points above U+10FFFF (after 0xF4).
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    return -1;
  }
  if (end - p < 2 || byte(1) < second_min || byte(1) > second_max) return -1;
  uint32_t value = lead & (0x7F >> length);
  value = (value << 6) | (byte(1) & 0x3F);
  for (int i = 2; i < length; ++i) {
    if (end - p <= i || !IsContinuationByte(byte(i))) return -i;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  *code_point = value;
  return length;
}

void AppendUtf8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
    return;
  }
  char bytes[4];
  int length;
  if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    length = 2;
  } else if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    length = 4;
  }
  bytes[length - 1] = static_cast<char>(0x80 | (code_point & 0x3F));
  out->append(bytes, static_cast<size_t>(length));
}

}  // namespace ostrel::json_internal
