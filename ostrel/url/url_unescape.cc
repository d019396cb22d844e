/*
 * Decoding runs in two passes: escapes first become raw bytes, and only the finished byte string
 * is tested for UTF-8, because one character may span several escapes. A single invalid sequence
 * sends the whole string, unescaped bytes included, through the Latin-1 conversion.
 */
#include "ostrel/url/url_unescape.h"

#include "ostrel/base/strings/utf_string_conversions.h"

namespace ostrel {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view escaped) {
  std::string decoded;
  decoded.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    // Both digits must lie inside the view: for "%4", i + 2 equals the size, so the "%" is copied
    // unchanged.
    const int high = escaped[i] == '%' && i + 2 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(escaped[i + 2]) : -1;
    if (low < 0) {
      decoded.push_back(escaped[i]);
      continue;
    }
    decoded.push_back(static_cast<char>(high * 16 + low));
    // Decoded output is not scanned again, so "%2525" gives "%25" and not "%".
    i += 2;
  }
  return decoded;
}

std::string Latin1ToUTF8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size() * 2);
  for (char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
    } else {
      // For 0xE9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace

std::string UnescapeURLComponent(std::string_view escaped) {
  std::string decoded = PercentDecode(escaped);
  if (IsStringUTF8(decoded)) return decoded;
  return Latin1ToUTF8(decoded);
}

}  // namespace ostrel
