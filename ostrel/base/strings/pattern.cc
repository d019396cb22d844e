#include "ostrel/base/strings/pattern.h"

#include <cstddef>

namespace ostrel {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length of the character at `pos`: the lead byte and the continuation bytes
// that follow it, at most 4 bytes in all.
size_t CharacterLength(std::string_view text, size_t pos) {
  size_t end = pos + 1;
  if (static_cast<unsigned char>(text[pos]) >= 0xC0) {
    while (end < text.size() && end - pos < 4 && IsContinuationByte(text[end])) ++end;
  }
  return end - pos;
}

}  // namespace

bool MatchPattern(std::string_view text, std::string_view pattern) {
  // Greedy scan that remembers the last '*' and, on a mismatch, lets it take
  // one more character: linear in practice, never exponential.
  size_t t = 0;
  size_t p = 0;
  size_t star_p = std::string_view::npos;
  size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_t = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += CharacterLength(text, t);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      star_t += CharacterLength(text, star_t);
      t = star_t;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace ostrel
