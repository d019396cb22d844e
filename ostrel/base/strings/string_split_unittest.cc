/*
 * Pins down which empty parts survive a split, when trimming takes effect and how a delimiter of
 * several characters matches. The table rows run through both the string and the view form, so a
 * difference between the two shows up as a failure.
 */
#include "ostrel/base/strings/string_split.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One table row: an input, the two options, and the parts expected when splitting at any of ",;:".
struct SplitCase {
  const char* input;
  WhitespaceHandling whitespace;
  SplitResult result_type;
  std::vector<std::string> parts;
};

TEST(SplitStringTest, KeepsOrDropsEmptyPartsAndTrimsEachPart) {
  const SplitCase cases[] = {
      {"a,,b", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "", "b"}},
      {",a,", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"", "a", ""}},
      {",", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"", ""}},
      {"a,,b", KEEP_WHITESPACE, SPLIT_WANT_NONEMPTY, {"a", "b"}},
      {" a ; b ", KEEP_WHITESPACE, SPLIT_WANT_ALL, {" a ", " b "}},
      {"\t\v\f a\n\r, ,b", TRIM_WHITESPACE, SPLIT_WANT_ALL, {"a", "", "b"}},
      {" , b", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY, {"b"}},
      {"a:b;c", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"a", "b", "c"}},
      {"abc", KEEP_WHITESPACE, SPLIT_WANT_ALL, {"abc"}},
      {"", KEEP_WHITESPACE, SPLIT_WANT_ALL, {}},
  };
  for (const SplitCase& c : cases) {
    // Adds the input to a failure message, since all rows share the same expectation lines.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(SplitString(c.input, ",;:", c.whitespace, c.result_type), c.parts);
    // The views point into the row's literal, which outlives them; they are copied only to compare
    // with `parts`.
    const std::vector<std::string_view> views = SplitStringViews(c.input, ",;:", c.whitespace, c.result_type);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.parts);
  }
}

TEST(SplitStringTest, TrimsOnlyAsciiWhitespace) {
  // A no-break space (U+00A0) is not whitespace here.
  EXPECT_THAT(SplitString("\xC2\xA0x , y", ",", TRIM_WHITESPACE, SPLIT_WANT_ALL), ElementsAre("\xC2\xA0x", "y"));
}

TEST(SplitStringUsingSubstrTest, SplitsAtTheWholeDelimiter) {
  // A single hyphen stays in its part, while four in a row are two delimiters with an empty part
  // between them.
  EXPECT_THAT(SplitStringUsingSubstr("a--b-c----d", "--", KEEP_WHITESPACE, SPLIT_WANT_ALL),
              ElementsAre("a", "b-c", "", "d"));
  // The raw parts are "a", " b " and ""; trimming fixes the second and the filter drops the last.
  EXPECT_THAT(SplitStringUsingSubstr("a-- b --", "--", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY), ElementsAre("a", "b"));
  EXPECT_THAT(SplitStringUsingSubstr("a,b", "", KEEP_WHITESPACE, SPLIT_WANT_ALL), ElementsAre("a,b"));
  EXPECT_THAT(SplitStringUsingSubstr("", "--", KEEP_WHITESPACE, SPLIT_WANT_ALL), IsEmpty());
}

}  // namespace
}  // namespace ostrel
