/*
 * Tests the number and hexadecimal conversions at their limits and on malformed text. The parser
 * tests feed tables of cases to one shared helper, which checks the written value as well as the
 * verdict, because callers may use the best-effort output of a failed parse. The remaining tests
 * cover formatting, including doubles read back through StringToDouble, and byte strings in both
 * directions.
 */
#include "ostrel/base/strings/string_number_conversions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

// `output` is the value expected in either outcome; for a failing row it is the clamped or leading
// number, or 0.
template <typename T>
struct ParseCase {
  const char* input;
  T output;
  bool success;
};

// The plain function pointer lets one loop serve every target type, and T ties the table's values
// to the type that the parser writes.
template <typename T>
void ExpectParses(bool (*parse)(std::string_view, T*), const std::vector<ParseCase<T>>& cases) {
  for (const auto& c : cases) {
    // Names the input in any failure below, since the expectations alone would not show which row
    // broke.
    SCOPED_TRACE(std::string("input \"") + c.input + "\"");
    T output{};
    EXPECT_EQ(parse(c.input, &output), c.success);
    EXPECT_EQ(output, c.output);
  }
}

TEST(StringToIntTest, AcceptsOnlyAWholeInRangeNumberAndKeepsTheLeadingValue) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // The rows around 2147483647 and -2147483648 sit one step either side of each limit.
  // "99999999999" is clamped at its tenth digit, when 999999999 already exceeds kMax / 10. "0x10"
  // gives 0 because decimal parsing stops at the 'x', and in "--1" the second sign is simply a
  // character that is not a digit.
  ExpectParses<int>(&StringToInt, {
                                      {"0", 0, true},
                                      {"65536", 65536, true},
                                      {"-1", -1, true},
                                      {"+1", 1, true},
                                      {"2147483647", kMax, true},
                                      {"-2147483648", kMin, true},
                                      {"2147483648", kMax, false},
                                      {"-2147483649", kMin, false},
                                      {"99999999999", kMax, false},
                                      {"", 0, false},
                                      {" 1", 1, false},
                                      {"\t\n\v\f\r -12abc", -12, false},
                                      {"1 ", 1, false},
                                      {"9515x", 9515, false},
                                      {"x9515", 0, false},
                                      {"0x10", 0, false},
                                      {"1.5", 1, false},
                                      {"--1", 0, false},
                                      {"+-1", 0, false},
                                      {"-+1", 0, false},
                                      {"-", 0, false},
                                      {"+", 0, false},
                                      {"\xD9\xA3", 0, false},  // ARABIC-INDIC DIGIT THREE
                                  });
}

TEST(StringToIntTest, WiderAndUnsignedTargetsCheckTheirOwnRange) {
  // "4294967296" matches the limit up to 429496729, and then its 6 exceeds the last digit allowed,
  // 5. "-0" fails for its sign alone, although its value would fit.
  ExpectParses<unsigned>(&StringToUint, {
                                            {"4294967295", 4294967295u, true},
                                            {"+7", 7, true},
                                            {"4294967296", 4294967295u, false},
                                            {"-1", 0, false},
                                            {"-0", 0, false},
                                        });
  ExpectParses<int64_t>(&StringToInt64, {
                                            {"9223372036854775807", INT64_MAX, true},
                                            {"-9223372036854775808", INT64_MIN, true},
                                            {"9223372036854775808", INT64_MAX, false},
                                            {"-9223372036854775809", INT64_MIN, false},
                                        });
  // These rows expect size_t to be 64 bits wide.
  ExpectParses<size_t>(&StringToSizeT, {
                                           {"18446744073709551615", SIZE_MAX, true},
                                           {"18446744073709551616", SIZE_MAX, false},
                                           {"-1", 0, false},
                                       });
}

TEST(HexStringToIntTest, TakesAnOptionalPrefixAndSignWithinIntRange) {
  // The two signs differ at 0x80000000. After seven digits the value is 134217728: the positive
  // limit, kMax / 16, is 134217727, so that row clamps, while kMin / 16 is exactly -134217728 and
  // a final 0 still fits.
  ExpectParses<int>(&HexStringToInt, {
                                         {"0x10", 16, true},
                                         {"10", 16, true},
                                         {"0XfF", 255, true},
                                         {"0x7fffffff", std::numeric_limits<int>::max(), true},
                                         {"-0x80000000", std::numeric_limits<int>::min(), true},
                                         {"0x80000000", std::numeric_limits<int>::max(), false},
                                         {"0x", 0, false},
                                         {"", 0, false},
                                         {" 1", 1, false},
                                         {"1g", 1, false},
                                     });
}

TEST(StringToDoubleTest, AcceptsDecimalAndExponentFormsOnly) {
  // Failures here write two kinds of value. Text that is refused at the start or out of range
  // gives 0, while "1 " and "1e" keep the 1 that was read before the parser stopped. "0x10" also
  // stops early, after its leading 0.
  ExpectParses<double>(&StringToDouble, {
                                            {"1.5", 1.5, true},
                                            {"-2e-3", -0.002, true},
                                            {".5", 0.5, true},
                                            {"+1", 1, true},
                                            {"1e308", 1e308, true},
                                            {"1e400", 0, false},
                                            {"1e-400", 0, false},
                                            {"inf", 0, false},
                                            {"-nan", 0, false},
                                            {"0x10", 0, false},
                                            {" 1", 1, false},
                                            {"1 ", 1, false},
                                            {"1e", 1, false},
                                            {"", 0, false},
                                            {".", 0, false},
                                            {"+-1", 0, false},
                                        });
}

TEST(NumberToStringTest, WritesLimitsAndShortestRoundTripDoubles) {
  EXPECT_EQ(NumberToString(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(NumberToString(std::numeric_limits<unsigned>::max()), "4294967295");
  EXPECT_EQ(NumberToString(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(NumberToString(SIZE_MAX), "18446744073709551615");
  EXPECT_EQ(NumberToString(0.1), "0.1");
  EXPECT_EQ(NumberToString(100.0), "100");
  // Compared as text because -0.0 == 0.0, so a numeric comparison would miss a lost sign.
  EXPECT_EQ(NumberToString(-0.0), "-0");
  EXPECT_EQ(NumberToString(1e21), "1e+21");
  // These need many digits: 0.1 + 0.2 is written as 0.30000000000000004, and the third value is
  // the negative normal double nearest zero, whose text is 24 characters long.
  for (double value : {0.1 + 0.2, 1.0 / 3, -2.2250738585072014e-308, std::numeric_limits<double>::max()}) {
    double parsed = 0;
    ASSERT_TRUE(StringToDouble(NumberToString(value), &parsed)) << NumberToString(value);
    // Exact equality is intended, as the shortest form must read back as the identical double.
    EXPECT_EQ(parsed, value);
  }
}

TEST(HexBytesTest, EncodesUpperCaseAndDecodesOnlyWholePairs) {
  // 0x00 and 0x01 show that leading zeros are kept, 0xAB that the high digit comes first.
  const uint8_t bytes[] = {0x00, 0x01, 0xAB, 0xFF};
  EXPECT_EQ(HexEncode(bytes, sizeof(bytes)), "0001ABFF");
  EXPECT_EQ(HexEncode(nullptr, 0), "");

  std::vector<uint8_t> decoded;
  EXPECT_TRUE(HexStringToBytes("0001abFF", &decoded));
  EXPECT_EQ(decoded, std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
  // `decoded` still holds four bytes from the call above, so this also shows that empty input
  // clears the vector.
  EXPECT_TRUE(HexStringToBytes("", &decoded));
  EXPECT_TRUE(decoded.empty());
  // "0" fails on its odd length. The others have even lengths and fail on a character: the 'x' of
  // a prefix, a sign or a space is no hexadecimal digit.
  for (const char* bad : {"0", "0x00", "zz", "0g", "+1", " 01"}) {
    EXPECT_FALSE(HexStringToBytes(bad, &decoded)) << bad;
  }
}

}  // namespace
}  // namespace ostrel
