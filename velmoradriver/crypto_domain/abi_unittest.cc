/*
 * Checks the ABI readers on hand-built data: Word encodes a number as a 32-byte big-endian word
 * and Concat joins the pieces. Besides plain values, the cases put positions, offsets and lengths
 * close to 2^64, where an addition would wrap back into the data and a bounds check made after it
 * would pass.
 */
#include "velmoradriver/crypto_domain/abi.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

std::vector<uint8_t> Word(uint64_t value) {
  std::vector<uint8_t> word(24, 0);
  for (int shift = 56; shift >= 0; shift -= 8) word.push_back(static_cast<uint8_t>(value >> shift));
  return word;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(AbiTest, ReadsWordsInsideTheData) {
  std::vector<uint8_t> data = Concat({Word(7), Word(9)});
  EXPECT_EQ(ReadAbiUint64(data, 0), 7u);
  EXPECT_EQ(ReadAbiUint64(data, 32), 9u);
  // 33 + 32 is 65, one byte past the 64 available.
  EXPECT_EQ(ReadAbiUint64(data, 33), std::nullopt);
  EXPECT_EQ(ReadAbiUint64(std::span(data).first(31), 0), std::nullopt);
  // Positions near the top of the range must not wrap past the check.
  EXPECT_EQ(ReadAbiUint64(data, std::numeric_limits<uint64_t>::max() - 16), std::nullopt);
  data[0] = 1;  // wider than 64 bits
  EXPECT_EQ(ReadAbiUint64(data, 0), std::nullopt);
}

TEST(AbiTest, DecodesBytesAndRefusesHostileOffsetsAndLengths) {
  std::vector<uint8_t> text = {'a', 'b', 'c'};
  text.resize(32, 0);
  std::vector<uint8_t> good = Concat({Word(32), Word(3), text});
  auto value = DecodeAbiBytes(good, 0);
  ASSERT_TRUE(value);
  EXPECT_EQ(std::string(value->begin(), value->end()), "abc");

  // The large values turn small if added first: offset kMax - 31 plus base 32 gives 0, and length
  // kMax - 16 plus the 64 bytes before the text gives 47.
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint64_t base;
  } cases[] = {
      {"offset past the end", Concat({Word(64), Word(3), text}), 0},
      {"offset that wraps", Concat({Word(kMax - 31), Word(3), text}), 0},
      {"offset that wraps from a base", Concat({Word(0), Word(kMax - 31), Word(3), text}), 32},
      {"length past the end", Concat({Word(32), Word(33), text}), 0},
      {"length that wraps", Concat({Word(32), Word(kMax - 16), text}), 0},
      {"no room for the length", Concat({Word(32)}), 0},
  };
  // The base also picks the position: with base 32 the offset word is the second one, after a
  // filler word.
  for (const Case& c : cases) EXPECT_EQ(DecodeAbiBytes(c.data, c.base == 0 ? 0 : 32, c.base), std::nullopt) << c.what;
}

}  // namespace
