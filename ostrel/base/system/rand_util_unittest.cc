/*
 * Checks that random bytes fill the whole buffer and differ between calls, and that RandInt keeps
 * to its inclusive bounds.
 */
#include "ostrel/base/system/rand_util.h"

#include <climits>
#include <set>
#include <string>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(RandBytesTest, FillsDifferentlyEachTime) {
  unsigned char first[32] = {};
  unsigned char second[32] = {};
  RandBytes(first, sizeof(first));
  RandBytes(second, sizeof(second));
  EXPECT_NE(std::string(first, first + 32), std::string(second, second + 32));
  EXPECT_NE(std::string(first, first + 32), std::string(32, '\0'));
  // With a length of 0 the fill loop never runs, so the null pointer is not touched.
  RandBytes(nullptr, 0);

  // Filled to the end, not only the first block.
  const std::string large = RandBytesAsString(1024 * 1024);
  EXPECT_EQ(large.size(), 1024u * 1024);
  EXPECT_NE(large.substr(large.size() - 32), std::string(32, '\0'));
  EXPECT_NE(RandUint64(), RandUint64());
}

TEST(RandIntTest, StaysWithinInclusiveBounds) {
  EXPECT_EQ(RandInt(5, 5), 5);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int value = RandInt(-1, 1);
    EXPECT_GE(value, -1);
    EXPECT_LE(value, 1);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 3u);  // each value is missed with chance (2/3)^200
  // The widest range holds 2^32 values, more than an int can count, so this exercises the 64-bit
  // arithmetic.
  RandInt(INT_MIN, INT_MAX);
}

}  // namespace
}  // namespace ostrel
