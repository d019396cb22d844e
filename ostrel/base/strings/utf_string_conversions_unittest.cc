#include "ostrel/base/strings/utf_string_conversions.h"

#include <string>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(UtfConversionTest, RoundTripsAllPlanesWithSurrogatePairs) {
  // "a", e-acute, euro sign, U+1F600 (a surrogate pair in UTF-16), an embedded NUL.
  const std::string utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0z", 12);
  const std::u16string utf16(u"a\u00E9\u20AC\xD83D\xDE00\0z", 7);
  std::u16string converted16;
  EXPECT_TRUE(UTF8ToUTF16(utf8.data(), utf8.size(), &converted16));
  EXPECT_EQ(converted16, utf16);
  std::string converted8;
  EXPECT_TRUE(UTF16ToUTF8(utf16.data(), utf16.size(), &converted8));
  EXPECT_EQ(converted8, utf8);
  EXPECT_EQ(UTF16ToUTF8(u"\xDBFF\xDFFF"), "\xF4\x8F\xBF\xBF");  // U+10FFFF
}

TEST(UtfConversionTest, ReplacesEachInvalidUtf8SequenceOnce) {
  struct Case {
    std::string input;
    std::u16string expected;
  } const cases[] = {
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},                                       // truncated sequence keeps the next character
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80x", u"\uFFFDx"},                              // stray continuation byte
      {"\xF0\x9F\x98", u"\uFFFD"},                        // cut at the end
  };
  for (const Case& c : cases) {
    std::u16string output;
    EXPECT_FALSE(UTF8ToUTF16(c.input.data(), c.input.size(), &output)) << c.input;
    EXPECT_EQ(output, c.expected) << c.input;
    EXPECT_FALSE(IsStringUTF8(c.input)) << c.input;
  }
}

TEST(UtfConversionTest, ReplacesLoneSurrogates) {
  const std::u16string lone_lead =
      u"a\xD83D"
      u"b";
  std::string output;
  EXPECT_FALSE(UTF16ToUTF8(lone_lead.data(), lone_lead.size(), &output));
  EXPECT_EQ(output,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(UTF16ToUTF8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // trail before lead
}

TEST(IsStringUTF8Test, AcceptsWellFormedText) {
  EXPECT_TRUE(IsStringUTF8(""));
  EXPECT_TRUE(IsStringUTF8("plain ascii"));
  EXPECT_TRUE(IsStringUTF8("\xEF\xBF\xBE"));  // U+FFFE, a noncharacter but valid
  EXPECT_TRUE(IsStringUTF8("\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace ostrel
