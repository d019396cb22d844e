/*
 * Tests both base64 alphabets: known vectors and a round trip for the standard one, then malformed
 * text, then the padding policies of the URL variant. The decode tests for the standard alphabet
 * start from a filled string, to see that success replaces it and failure keeps it.
 */
#include "ostrel/base/strings/base64.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/strings/base64url.h"

namespace ostrel {
namespace {

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(std::string_view(plain)), encoded);
    std::string decoded = "stale";
    EXPECT_TRUE(Base64Decode(encoded, &decoded)) << encoded;
    EXPECT_EQ(decoded, plain);
  }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  std::vector<uint8_t> bytes;
  // 256 bytes are 85 full groups and one byte over, so the padded tail is exercised as well as the
  // main loop.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(255 - i));
  std::string decoded;
  ASSERT_TRUE(Base64Decode(Base64Encode(bytes), &decoded));
  EXPECT_EQ(decoded, std::string(bytes.begin(), bytes.end()));
}

// "Zg==Zg==" has a valid length and ending, but the decoder treats its inner '=' as data and finds
// it outside the alphabet.
TEST(Base64Test, RefusesAnythingButStrictPaddedText) {
  for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zm9v\n", "Zm9v\r\n", " Zm9v", "Zm 9v", "Zm=v",
                          "Zg==Zg==", "Zm9!", "Zm9-", "Zm9_"}) {
    std::string output = "unchanged";
    EXPECT_FALSE(Base64Decode(bad, &output)) << bad;
    EXPECT_EQ(output, "unchanged");
  }
}

TEST(Base64UrlTest, UsesTheUrlAlphabetWithOrWithoutPadding) {
  // The 16 bits split into sextets 62, 63 and 60, so this short input produces both characters in
  // which the alphabets differ.
  const std::string bytes = "\xFB\xFF";  // "+/8=" in the standard alphabet
  std::string encoded;
  Base64UrlEncode(bytes, Base64UrlEncodePolicy::INCLUDE_PADDING, &encoded);
  EXPECT_EQ(encoded, "-_8=");
  Base64UrlEncode(bytes, Base64UrlEncodePolicy::OMIT_PADDING, &encoded);
  EXPECT_EQ(encoded, "-_8");
  Base64UrlEncode("foobar", Base64UrlEncodePolicy::OMIT_PADDING, &encoded);
  EXPECT_EQ(encoded, "Zm9vYmFy");
}

// Under IGNORE_PADDING, "Zg=" already ends in '=' and gets no more, so its length of 3 fails; "Z"
// is filled up to "Z===", which is refused too.
TEST(Base64UrlTest, DecodesPerPaddingPolicy) {
  using Policy = Base64UrlDecodePolicy;
  struct Case {
    const char* input;
    Policy policy;
    bool success;
  } const cases[] = {
      {"-_8=", Policy::REQUIRE_PADDING, true}, {"-_8", Policy::REQUIRE_PADDING, false},
      {"-_8", Policy::IGNORE_PADDING, true},   {"-_8=", Policy::IGNORE_PADDING, true},
      {"-_8", Policy::DISALLOW_PADDING, true}, {"-_8=", Policy::DISALLOW_PADDING, false},
      {"Zg=", Policy::IGNORE_PADDING, false},  {"Z", Policy::IGNORE_PADDING, false},
      {"+/8=", Policy::IGNORE_PADDING, false}, {"-_8 ", Policy::IGNORE_PADDING, false},
      {"", Policy::DISALLOW_PADDING, true},
  };
  for (const Case& c : cases) {
    std::string decoded;
    EXPECT_EQ(Base64UrlDecode(c.input, c.policy, &decoded), c.success) << c.input;
    // Empty input succeeds but decodes to nothing. Any other successful row must decode to these
    // same two bytes.
    if (c.success && c.input[0] != '\0') {
      EXPECT_EQ(decoded, "\xFB\xFF");
    }
  }
}

}  // namespace
}  // namespace ostrel
