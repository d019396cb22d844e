/*
 * Implements trimming, ASCII case mapping, comparison, replacement and joining on plain bytes. The
 * public functions are mostly thin wrappers: whitespace trimming goes through TrimString, both
 * replace functions share one loop, both joins share one template, and the prefix and suffix tests
 * compare a slice of equal length. Trimming returns a view into the caller's text, while case
 * mapping and joining build new strings.
 */
#include "ostrel/base/strings/string_util.h"

#include <algorithm>

namespace ostrel {
namespace {

// Explicit ranges keep the mapping independent of the locale and leave the bytes of multi-byte
// UTF-8 characters as they are.
char ToLowerASCIIChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperASCIIChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsWithCase(std::string_view a, std::string_view b, CompareCase case_sensitivity) {
  if (case_sensitivity == CompareCase::SENSITIVE) return a == b;
  return EqualsCaseInsensitiveASCII(a, b);
}

template <typename Part>
std::string JoinParts(const std::vector<Part>& parts, std::string_view separator) {
  std::string result;
  // Testing the index, not whether `result` is empty, gives a leading empty part its separator
  // too: {"", "a"} with "," becomes ",a".
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) result.append(separator);
    result.append(parts[i]);
  }
  return result;
}

void ReplaceAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                        std::string_view replace_with, bool replace_all) {
  if (find_this.empty()) return;
  // An offset past the end gives npos, so the string stays unchanged. Neither view may point into
  // `*str`, because a replacement can move or overwrite its characters.
  size_t pos = str->find(find_this, start_offset);
  while (pos != std::string::npos) {
    str->replace(pos, find_this.size(), replace_with);
    if (!replace_all) return;
    // Resuming behind the inserted text is what ends the loop when the replacement contains
    // `find_this`, as in "a" to "aa".
    pos = str->find(find_this, pos + replace_with.size());
  }
}

}  // namespace

std::string_view TrimString(std::string_view input, std::string_view trim_chars, TrimPositions positions) {
  if (positions & TRIM_LEADING) {
    const size_t first = input.find_first_not_of(trim_chars);
    // With nothing but `trim_chars` in the input, `first` is npos and the whole view goes; the
    // trailing step then works on an empty view.
    input.remove_prefix(first == std::string_view::npos ? input.size() : first);
  }
  if (positions & TRIM_TRAILING) {
    const size_t last = input.find_last_not_of(trim_chars);
    // Adding 1 turns the index of the last kept character into a length.
    input = input.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  return input;
}

std::string_view TrimWhitespaceASCII(std::string_view input, TrimPositions positions) {
  return TrimString(input, kWhitespaceASCII, positions);
}

bool RemoveChars(std::string_view input, std::string_view remove_chars, std::string* output) {
  // The output is cleared before the input is read, so `input` must not view `*output`.
  output->clear();
  output->reserve(input.size());
  for (char c : input) {
    if (remove_chars.find(c) == std::string_view::npos) output->push_back(c);
  }
  // Characters are only ever dropped, so a differing size means that something was removed.
  return output->size() != input.size();
}

bool IsStringASCII(std::string_view input) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
  // the cast.
  return std::all_of(input.begin(), input.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ToLowerASCII(std::string_view input) {
  std::string result(input);
  std::transform(result.begin(), result.end(), result.begin(), ToLowerASCIIChar);
  return result;
}

std::string ToUpperASCII(std::string_view input) {
  std::string result(input);
  std::transform(result.begin(), result.end(), result.begin(), ToUpperASCIIChar);
  return result;
}

bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  // Given both ends, std::equal returns false for texts of different length and does not read past
  // the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ToLowerASCIIChar(x) == ToLowerASCIIChar(y); });
}

bool StartsWith(std::string_view str, std::string_view prefix, CompareCase case_sensitivity) {
  return str.size() >= prefix.size() && EqualsWithCase(str.substr(0, prefix.size()), prefix, case_sensitivity);
}

bool EndsWith(std::string_view str, std::string_view suffix, CompareCase case_sensitivity) {
  // The size test has to come first: for a shorter `str` the subtraction would wrap around and
  // substr would throw.
  return str.size() >= suffix.size() &&
         EqualsWithCase(str.substr(str.size() - suffix.size()), suffix, case_sensitivity);
}

void ReplaceSubstringsAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                                  std::string_view replace_with) {
  ReplaceAfterOffset(str, start_offset, find_this, replace_with, /*replace_all=*/true);
}

void ReplaceFirstSubstringAfterOffset(std::string* str, size_t start_offset, std::string_view find_this,
                                      std::string_view replace_with) {
  ReplaceAfterOffset(str, start_offset, find_this, replace_with, /*replace_all=*/false);
}

std::string JoinString(const std::vector<std::string>& parts, std::string_view separator) {
  return JoinParts(parts, separator);
}

std::string JoinString(const std::vector<std::string_view>& parts, std::string_view separator) {
  return JoinParts(parts, separator);
}

}  // namespace ostrel
