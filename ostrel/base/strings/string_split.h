#ifndef OSTREL_BASE_STRINGS_STRING_SPLIT_H_
#define OSTREL_BASE_STRINGS_STRING_SPLIT_H_

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

enum WhitespaceHandling {
  KEEP_WHITESPACE,
  // Each part loses its leading and trailing ASCII whitespace (kWhitespaceASCII).
  TRIM_WHITESPACE,
};

enum SplitResult {
  // Every part is kept, empty ones too: "a,,b" gives "a", "", "b".
  SPLIT_WANT_ALL,
  // Parts that are empty (after trimming, when asked) are left out.
  SPLIT_WANT_NONEMPTY,
};

// Splits `input` at every character that occurs in `separators`. An empty
// input gives no parts at all, whatever the result type.
std::vector<std::string> SplitString(std::string_view input, std::string_view separators, WhitespaceHandling whitespace,
                                     SplitResult result_type);
// The same, with parts that view `input`.
std::vector<std::string_view> SplitStringViews(std::string_view input, std::string_view separators,
                                               WhitespaceHandling whitespace, SplitResult result_type);

// Splits `input` at every occurrence of the whole `delimiter`. An empty
// delimiter leaves the input in one part.
std::vector<std::string> SplitStringUsingSubstr(std::string_view input, std::string_view delimiter,
                                                WhitespaceHandling whitespace, SplitResult result_type);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_STRING_SPLIT_H_
