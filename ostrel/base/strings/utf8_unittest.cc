#include "ostrel/base/strings/utf8.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

Utf8Sequence Decode(std::string_view bytes) { return DecodeUtf8(bytes.data(), bytes.data() + bytes.size()); }

TEST(Utf8Test, DecodesEachLength) {
  EXPECT_EQ(Decode("A").code_point, U'A');
  EXPECT_EQ(Decode("\xC3\xA9").code_point, U'\u00E9');
  EXPECT_EQ(Decode("\xE2\x82\xAC").code_point, U'\u20AC');
  EXPECT_EQ(Decode("\xF0\x9F\x98\x80").code_point, U'\U0001F600');
  EXPECT_EQ(Decode("\xF0\x9F\x98\x80z").length, 4);
  EXPECT_TRUE(Decode("\xF4\x8F\xBF\xBF").valid);  // U+10FFFF
}

TEST(Utf8Test, ASequenceCutShortByTheEndReadsNothingPastIt) {
  // On the heap and exactly as long as the text, so that a read past the
  // end meets the address sanitizer's guard and not a terminating NUL.
  for (std::string_view bytes : {std::string_view("\xEF\xBF"), std::string_view("\xF0\x9F\x98")}) {
    const auto text = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), text.get());
    const Utf8Sequence sequence = DecodeUtf8(text.get(), text.get() + bytes.size());
    EXPECT_FALSE(sequence.valid);
    EXPECT_EQ(sequence.length, static_cast<int>(bytes.size()));
  }
}

TEST(Utf8Test, SkipsTheLongestWellFormedStartOfAnIllFormedSequence) {
  struct Case {
    std::string_view bytes;
    int length;
  };
  const Case cases[] = {
      {"\x80", 1},              // lone continuation byte
      {"\xC0\xAF", 1},          // overlong lead
      {"\xE0\x80\x80", 1},      // overlong after 0xE0
      {"\xED\xA0\x80", 1},      // encoded surrogate
      {"\xF4\x90\x80\x80", 1},  // above U+10FFFF
      {"\xE2\x82\x41", 2},      // truncated before an ASCII byte ('A')
      {"\xF0\x9F\x98", 3},      // truncated at the end
  };
  for (const Case& c : cases) {
    const Utf8Sequence sequence = Decode(c.bytes);
    EXPECT_FALSE(sequence.valid) << c.bytes;
    EXPECT_EQ(sequence.length, c.length) << c.bytes;
  }
}

TEST(Utf8Test, EncodesEachLength) {
  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) AppendUtf8(c, &out);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace ostrel
