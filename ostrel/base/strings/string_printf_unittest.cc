/*
 * Compares the formatting and appending helpers with exact expected strings, covering zero and
 * column padding, rounding, an empty result and a text of over 100,000 characters.
 */
#include "ostrel/base/strings/string_printf.h"

#include <string>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(StringPrintfTest, FormatsLikePrintf) {
  EXPECT_EQ(StringPrintf("%016llx%016llx", 0x1ULL, 0xabcdefULL), "00000000000000010000000000abcdef");
  // `%-10s` pads "port" on the right to ten columns, which leaves six blanks before "desc".
  EXPECT_EQ(StringPrintf("  --%-10s%s", "port", "desc"), "  --port      desc");
  EXPECT_EQ(StringPrintf("[%.3lf][%s]", 1.23456, "INFO"), "[1.235][INFO]");
  EXPECT_EQ(StringPrintf("%s", ""), "");
}

TEST(StringPrintfTest, HandlesTextsLongerThanAnyFixedBuffer) {
  const std::string long_text(100000, 'x');
  EXPECT_EQ(StringPrintf("<%s>", long_text.c_str()), "<" + long_text + ">");
}

TEST(StringAppendFTest, AppendsToExistingText) {
  std::string text = "Line: ";
  StringAppendF(&text, "%i, column: %i, %s", 3, 14, "Unexpected token.");
  EXPECT_EQ(text, "Line: 3, column: 14, Unexpected token.");
}

}  // namespace
}  // namespace ostrel
