#ifndef OSTREL_BASE_STRINGS_PATTERN_H_
#define OSTREL_BASE_STRINGS_PATTERN_H_

#include <string_view>

namespace ostrel {

// Whether the whole of `text` matches `pattern`, in which '*' stands for any
// run of characters (also none) and '?' for exactly one character. Characters
// are UTF-8 sequences; a byte that starts no valid sequence counts as one
// character. Every other pattern character matches itself, case-sensitively.
bool MatchPattern(std::string_view text, std::string_view pattern);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_PATTERN_H_
