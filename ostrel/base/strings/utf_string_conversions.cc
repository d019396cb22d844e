#include "ostrel/base/strings/utf_string_conversions.h"

namespace ostrel {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsLeadSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes the character at `*pos` and moves `*pos` past it. An invalid
// sequence gives kInvalid and is skipped as its longest valid-looking start
// (so "\xE2\x82" followed by "A" loses two bytes, not the "A").
char32_t DecodeUTF8(std::string_view s, size_t* pos) {
  const auto lead = static_cast<unsigned char>(s[*pos]);
  if (lead < 0x80) {
    ++*pos;
    return lead;
  }
  size_t length;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    ++*pos;
    return kInvalid;
  }
  char32_t code = lead & (0xFF >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    const size_t at = *pos + k;
    const unsigned char min = k == 1 ? second_min : 0x80;
    const unsigned char max = k == 1 ? second_max : 0xBF;
    if (at >= s.size() || static_cast<unsigned char>(s[at]) < min || static_cast<unsigned char>(s[at]) > max) {
      *pos = at;
      return kInvalid;
    }
    code = (code << 6) | (static_cast<unsigned char>(s[at]) & 0x3F);
  }
  *pos += length;
  return code;
}

void AppendUTF8(char32_t c, std::string* output) {
  if (c < 0x80) {
    output->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    output->push_back(static_cast<char>(0xC0 | (c >> 6)));
    output->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    output->push_back(static_cast<char>(0xE0 | (c >> 12)));
    output->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    output->push_back(static_cast<char>(0xF0 | (c >> 18)));
    output->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUTF16(char32_t c, std::u16string* output) {
  if (c < 0x10000) {
    output->push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  output->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  output->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  const std::string_view input(src, src_len);
  output->clear();
  output->reserve(src_len);
  bool valid = true;
  size_t pos = 0;
  while (pos < input.size()) {
    const char32_t c = DecodeUTF8(input, &pos);
    if (c == kInvalid) valid = false;
    AppendUTF16(c == kInvalid ? kReplacementCharacter : c, output);
  }
  return valid;
}

std::u16string UTF8ToUTF16(std::string_view utf8) {
  std::u16string result;
  UTF8ToUTF16(utf8.data(), utf8.size(), &result);
  return result;
}

bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output) {
  output->clear();
  output->reserve(src_len);
  bool valid = true;
  for (size_t i = 0; i < src_len; ++i) {
    char32_t c = src[i];
    if (IsLeadSurrogate(c) && i + 1 < src_len && IsTrailSurrogate(src[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(c)) {
      valid = false;
      c = kReplacementCharacter;
    }
    AppendUTF8(c, output);
  }
  return valid;
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string result;
  UTF16ToUTF8(utf16.data(), utf16.size(), &result);
  return result;
}

bool IsStringUTF8(std::string_view input) {
  size_t pos = 0;
  while (pos < input.size()) {
    if (DecodeUTF8(input, &pos) == kInvalid) return false;
  }
  return true;
}

}  // namespace ostrel
