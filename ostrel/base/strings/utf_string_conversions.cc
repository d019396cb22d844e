/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8 for validity. The pointer forms clear the
 * output, then decode one character at a time, substitute and note the invalid ones, and append
 * the result; the view forms call them and discard the flag.
 */
#include "ostrel/base/strings/utf_string_conversions.h"

#include "ostrel/base/strings/utf8.h"

namespace ostrel {
namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsLeadSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUTF16(char32_t c, std::u16string* output) {
  if (c < 0x10000) {
    output->push_back(static_cast<char16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
  // 0xDE00.
  c -= 0x10000;
  output->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  output->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  output->clear();
  // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
  output->reserve(src_len);
  bool valid = true;
  const char* end = src + src_len;
  for (const char* p = src; p != end;) {
    const Utf8Sequence sequence = DecodeUtf8(p, end);
    if (!sequence.valid) valid = false;
    AppendUTF16(sequence.valid ? sequence.code_point : kUnicodeReplacementCharacter, output);
    // The length is at least 1 even for an invalid sequence, so the loop always advances.
    p += sequence.length;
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
  // Only a starting size: a single unit can need three bytes.
  output->reserve(src_len);
  bool valid = true;
  for (size_t i = 0; i < src_len; ++i) {
    char32_t c = src[i];
    if (IsLeadSurrogate(c) && i + 1 < src_len && IsTrailSurrogate(src[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      // Skips the trail unit, which would otherwise be replaced as a lone surrogate.
      ++i;
    } else if (IsSurrogate(c)) {
      valid = false;
      c = kUnicodeReplacementCharacter;
    }
    AppendUtf8(c, output);
  }
  return valid;
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string result;
  UTF16ToUTF8(utf16.data(), utf16.size(), &result);
  return result;
}

bool IsStringUTF8(std::string_view input) {
  const char* end = input.data() + input.size();
  for (const char* p = input.data(); p != end;) {
    const Utf8Sequence sequence = DecodeUtf8(p, end);
    if (!sequence.valid) return false;
    p += sequence.length;
  }
  return true;
}

}  // namespace ostrel
