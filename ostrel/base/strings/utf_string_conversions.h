#ifndef OSTREL_BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
#define OSTREL_BASE_STRINGS_UTF_STRING_CONVERSIONS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

// Conversions between UTF-8 and UTF-16. Characters above U+FFFF become
// surrogate pairs and back. Each invalid sequence (a bad or truncated UTF-8
// sequence, an encoded surrogate, an overlong form, a lone UTF-16 surrogate)
// becomes one U+FFFD and the bool forms return false; the rest is converted.
bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output);
std::u16string UTF8ToUTF16(std::string_view utf8);
bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output);
std::string UTF16ToUTF8(std::u16string_view utf16);

// Whether `input` is well-formed UTF-8 (Unicode scalar values only;
// noncharacters such as U+FFFE count as valid).
bool IsStringUTF8(std::string_view input);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
