#include "ostrel/base/strings/utf8.h"

namespace ostrel {

Utf8Sequence DecodeUtf8(const char* p, const char* end) {
  auto byte = [p](int i) { return static_cast<unsigned char>(p[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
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
    return {0, 1, false};
  }
  if (end - p < 2 || byte(1) < second_min || byte(1) > second_max) return {0, 1, false};
  char32_t value = lead & (0x7F >> length);
  value = (value << 6) | (byte(1) & 0x3F);
  for (int i = 2; i < length; ++i) {
    // The end is checked before the byte is read: a sequence cut short by
    // the end of the text must not read past it.
    if (end - p <= i || (byte(i) & 0xC0) != 0x80) return {0, i, false};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return {value, length, true};
}

void AppendUtf8(char32_t code_point, std::string* out) {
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

}  // namespace ostrel
