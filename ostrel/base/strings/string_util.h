#ifndef OSTREL_BASE_STRINGS_STRING_UTIL_H_
#define OSTREL_BASE_STRINGS_STRING_UTIL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// ASCII string utilities: trimming, case mapping and comparison, prefix and
// suffix tests, substring replacement, joining. Bytes outside ASCII are left
// alone by every case operation.
namespace ostrel {

// Tab, line feed, vertical tab, form feed, carriage return and blank.
inline constexpr char kWhitespaceASCII[] = "\t\n\v\f\r ";

enum TrimPositions {
  TRIM_NONE = 0,
  TRIM_LEADING = 1 << 0,
  TRIM_TRAILING = 1 << 1,
  TRIM_ALL = TRIM_LEADING | TRIM_TRAILING,
};

// Removes the characters of `trim_chars` from the ends selected by
// `positions`. The result views `input`.
std::string_view TrimString(std::string_view input, std::string_view trim_chars, TrimPositions positions);
std::string_view TrimWhitespaceASCII(std::string_view input, TrimPositions positions);

// Copies `input` without any of the characters in `remove_chars`; true when
// something was removed.
bool RemoveChars(std::string_view input, std::string_view remove_chars, std::string* output);

bool IsStringASCII(std::string_view input);

std::string ToLowerASCII(std::string_view input);
std::string ToUpperASCII(std::string_view input);
bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b);

enum class CompareCase {
  SENSITIVE,
  INSENSITIVE_ASCII,
};

bool StartsWith(std::string_view str, std::string_view prefix, CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool EndsWith(std::string_view str, std::string_view suffix, CompareCase case_sensitivity = CompareCase::SENSITIVE);

// Replaces every occurrence of `find_this` at or after `start_offset`; the
// replacement text is not searched again. An empty `find_this` changes nothing.
void ReplaceSubstringsAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                                  std::string_view replace_with);
// Replaces only the first occurrence at or after `start_offset`.
void ReplaceFirstSubstringAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                                      std::string_view replace_with);

std::string JoinString(const std::vector<std::string>& parts, std::string_view separator);
std::string JoinString(const std::vector<std::string_view>& parts, std::string_view separator);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_STRING_UTIL_H_
