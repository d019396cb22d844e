#include "ostrel/url/url_unescape.h"

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(UnescapeURLComponentTest, DecodesValidEscapesOnly) {
  const struct {
    const char* escaped;
    const char* unescaped;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%2f%2F", "//"},
      {"%%", "%%"},
      {"%%41", "%A"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"100%", "100%"},
      {"%2525", "%25"},
      {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},       // valid UTF-8 stays
      {"%E9t%E9", "\xC3\xA9t\xC3\xA9"},             // Latin-1 bytes become UTF-8
      {"\xC3\xA9%E9", "\xC3\x83\xC2\xA9\xC3\xA9"},  // mixed: every byte read as Latin-1
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},         // four-byte sequence
      {"%ED%A0%80", "\xC3\xAD\xC2\xA0\xC2\x80"},    // encoded surrogate is not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(UnescapeURLComponent(c.escaped), c.unescaped);
  }
}

TEST(UnescapeURLComponentTest, DecodesNulAndKeepsIt) {
  EXPECT_EQ(UnescapeURLComponent("a%00b"), std::string("a\0b", 3));
}

}  // namespace
}  // namespace ostrel
