/*
 * Cuts text into parts at separators. One template loop does the walking, trimming and filtering
 * for both kinds of splitting; the callers differ in the callable that finds the next separator.
 * Parts are gathered as views into the input and copied only for the string-returning forms, so
 * the result of SplitStringViews is usable only while the input's characters live.
 */
#include "ostrel/base/strings/string_split.h"

#include "ostrel/base/strings/string_util.h"

namespace ostrel {
namespace {

// Walks `input`, asking `find_separator(input, from)` for the next separator
// as (position, length); npos when there is none.
template <typename FindSeparator>
std::vector<std::string_view> SplitViews(std::string_view input, WhitespaceHandling whitespace, SplitResult result_type,
                                         FindSeparator find_separator) {
  std::vector<std::string_view> parts;
  if (input.empty()) return parts;
  size_t start = 0;
  while (true) {
    const auto [pos, length] = find_separator(input, start);
    const size_t end = pos == std::string_view::npos ? input.size() : pos;
    std::string_view part = input.substr(start, end - start);
    if (whitespace == TRIM_WHITESPACE) part = TrimWhitespaceASCII(part, TRIM_ALL);
    if (result_type == SPLIT_WANT_ALL || !part.empty()) parts.push_back(part);
    if (pos == std::string_view::npos) break;
    // After a trailing separator `start` equals input.size(); the search then gives npos and
    // substr still accepts the offset, so "," ends with a second empty part.
    start = pos + length;
  }
  return parts;
}

std::vector<std::string> ToStrings(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

}  // namespace

std::vector<std::string_view> SplitStringViews(std::string_view input, std::string_view separators,
                                               WhitespaceHandling whitespace, SplitResult result_type) {
  return SplitViews(input, whitespace, result_type, [separators](std::string_view text, size_t from) {
    // Each separator character is a cut of its own, so neighbouring separators leave an empty part
    // between them.
    return std::pair(text.find_first_of(separators, from), size_t{1});
  });
}

std::vector<std::string> SplitString(std::string_view input, std::string_view separators, WhitespaceHandling whitespace,
                                     SplitResult result_type) {
  return ToStrings(SplitStringViews(input, separators, whitespace, result_type));
}

std::vector<std::string> SplitStringUsingSubstr(std::string_view input, std::string_view delimiter,
                                                WhitespaceHandling whitespace, SplitResult result_type) {
  return ToStrings(SplitViews(input, whitespace, result_type, [delimiter](std::string_view text, size_t from) {
    // An empty delimiter would match at `from` with length 0 and `start` would never advance; npos
    // ends the loop after one part.
    const size_t pos = delimiter.empty() ? std::string_view::npos : text.find(delimiter, from);
    return std::pair(pos, delimiter.size());
  }));
}

}  // namespace ostrel
