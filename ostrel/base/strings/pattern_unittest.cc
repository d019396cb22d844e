/*
 * Runs a table of text and pattern pairs through MatchPattern, covering empty strings, letter
 * case, repeated stars and multi-byte characters.
 */
#include "ostrel/base/strings/pattern.h"

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(MatchPatternTest, MatchesWildcards) {
  // "*sip*" needs backtracking: in "mississippi" the scan matches "si" at offset 3, meets 's'
  // instead of 'p', and lets the star grow until "sip" fits at offset 6.
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } const cases[] = {
      {"www.example.com", "*.com", true},
      {"www.example.com", "*", true},
      {"", "*", true},
      {"", "**", true},
      {"", "", true},
      {"", "?", false},
      {"a", "", false},
      {"Hello", "H?l?o", true},
      {"Hello", "h?l?o", false},
      {"Hello", "H?llo?", false},
      {"ab_cd_ef", "*_*_ef", true},
      {"ab_cd_ef", "*_ef_*", false},
      {"mississippi", "*sip*", true},
      {"mississippi", "m*i*s*p*i", true},
      {"mississippi", "m*x*", false},
      {"/src/velmoradriver/session.cc", "*/velmoradriver/*", true},
      {"caf\xC3\xA9", "caf?", true},  // '?' takes the whole two-byte character
      {"caf\xC3\xA9", "caf??", false},
      {"\xE2\x82\xAC!", "?!", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchPattern(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
  }
}

}  // namespace
}  // namespace ostrel
