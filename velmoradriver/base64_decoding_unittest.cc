/*
 * Checks that base64 text wrapped with line feeds decodes, while the same text with carriage
 * returns is refused.
 */
#include "velmoradriver/base64_decoding.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(Base64DecodeIgnoringNewlinesTest, OnlyLineFeedsAreIgnored) {
  std::string bytes;
  ASSERT_TRUE(Base64DecodeIgnoringNewlines("aGVs\nbG8g\nd29y\nbGQ=", &bytes));
  EXPECT_EQ(bytes, "hello world");
  EXPECT_FALSE(Base64DecodeIgnoringNewlines("aGVs\r\nbG8g\r\nd29y\r\nbGQ=", &bytes));
}

}  // namespace
