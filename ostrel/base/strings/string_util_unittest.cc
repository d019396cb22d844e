/*
 * Exercises the string utilities at their edges: empty inputs and empty character sets, bytes
 * outside ASCII, affixes longer than the text, and offsets beyond the end. Results are compared as
 * whole strings, so a stray or lost character fails the test.
 */
#include "ostrel/base/strings/string_util.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(TrimTest, TrimsTheChosenEnds) {
  const std::string text = "\t\v\f \n\rab c\r\n \f\v\t";
  EXPECT_EQ(TrimWhitespaceASCII(text, TRIM_ALL), "ab c");
  EXPECT_EQ(TrimWhitespaceASCII(text, TRIM_LEADING), "ab c\r\n \f\v\t");
  EXPECT_EQ(TrimWhitespaceASCII(text, TRIM_TRAILING), "\t\v\f \n\rab c");
  EXPECT_EQ(TrimWhitespaceASCII(text, TRIM_NONE), text);
  EXPECT_EQ(TrimWhitespaceASCII(" \t\n", TRIM_ALL), "");
  EXPECT_EQ(TrimWhitespaceASCII("", TRIM_ALL), "");
  // Trimming stops at the first character outside the set, so the inner "]" stays.
  EXPECT_EQ(TrimString("[[a]b]]", "[]", TRIM_ALL), "a]b");
  // With an empty set the very first character already counts as one to keep, so nothing is
  // trimmed.
  EXPECT_EQ(TrimString("xax", "", TRIM_ALL), "xax");
}

TEST(RemoveCharsTest, RemovesEveryListedCharacter) {
  std::string output;
  EXPECT_TRUE(RemoveChars("QU\nJD\r\n", "\n", &output));
  EXPECT_EQ(output, "QUJD\r");
  // The same `output` is reused on purpose of the check below: "abc" must replace the earlier
  // text, not follow it.
  EXPECT_FALSE(RemoveChars("abc", "\n", &output));
  EXPECT_EQ(output, "abc");
}

TEST(CaseTest, MapsAndComparesOnlyAsciiLetters) {
  EXPECT_EQ(ToLowerASCII("AbC-\xC3\x84Z"), "abc-\xC3\x84z");
  EXPECT_EQ(ToUpperASCII("aBc-\xC3\xA4z"), "ABC-\xC3\xA4Z");
  EXPECT_TRUE(EqualsCaseInsensitiveASCII("Content-Type", "content-TYPE"));
  // The two letters differ only in a non-ASCII byte, 0x84 against 0xA4, which is not folded.
  EXPECT_FALSE(EqualsCaseInsensitiveASCII("\xC3\x84", "\xC3\xA4"));
  EXPECT_FALSE(EqualsCaseInsensitiveASCII("abc", "ab"));
  // 0x7F is the highest ASCII value.
  EXPECT_TRUE(IsStringASCII("plain\x7F"));
  EXPECT_FALSE(IsStringASCII("caf\xC3\xA9"));
}

TEST(StartsEndsWithTest, HonoursTheCaseFlag) {
  EXPECT_TRUE(StartsWith("HTTP://x", "http://", CompareCase::INSENSITIVE_ASCII));
  EXPECT_FALSE(StartsWith("HTTP://x", "http://"));
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_FALSE(StartsWith("ab", "abc", CompareCase::INSENSITIVE_ASCII));
  EXPECT_TRUE(EndsWith("file.ZIP", ".zip", CompareCase::INSENSITIVE_ASCII));
  EXPECT_FALSE(EndsWith("file.ZIP", ".zip"));
  // The text is shorter than the suffix, which must give false and not an out-of-range slice.
  EXPECT_FALSE(EndsWith("p", ".zip", CompareCase::INSENSITIVE_ASCII));
}

TEST(ReplaceTest, ReplacesAfterTheOffsetWithoutRescanningTheReplacement) {
  std::string text = "aaa-aaa";
  // From offset 2 there is one "a" before the hyphen and three after it; each is doubled, and the
  // first two stay single.
  ReplaceSubstringsAfterOffset(&text, 2, "a", "aa");
  EXPECT_EQ(text, "aaaa-aaaaaa");

  text = "%s and %s";
  // Offset 1 lies inside the first "%s", so the search finds only the second.
  ReplaceFirstSubstringAfterOffset(&text, 1, "%s", "x");
  EXPECT_EQ(text, "%s and x");

  text = "abc";
  ReplaceSubstringsAfterOffset(&text, 0, "", "x");
  ReplaceSubstringsAfterOffset(&text, 10, "a", "x");
  EXPECT_EQ(text, "abc");
}

TEST(JoinStringTest, PutsTheSeparatorOnlyBetweenParts) {
  EXPECT_EQ(JoinString(std::vector<std::string>{"a", "", "b"}, ", "), "a, , b");
  EXPECT_EQ(JoinString(std::vector<std::string_view>{"one"}, ","), "one");
  EXPECT_EQ(JoinString(std::vector<std::string>{}, ","), "");
}

}  // namespace
}  // namespace ostrel
