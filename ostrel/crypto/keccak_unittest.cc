#include "ostrel/crypto/keccak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/crypto/digest.h"

namespace ostrel::crypto {
namespace {

std::string Keccak256Hex(std::span<const uint8_t> input) {
  auto digest = Keccak256(input);
  return HexEncode(digest.data(), digest.size());
}

TEST(KeccakTest, Keccak256KnownDigests) {
  // The 135- and 136-byte inputs sit on both sides of the block boundary: one
  // block whose last byte takes both padding bits, and a second block holding
  // only padding.
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "C5D2460186F7233C927E7DB2DCC703C0E500B653CA82273B7BFAD8045D85A470"},
      {"abc", "4E03657AEA45A94FC7D47BA826C8D667C0D1E6E33A64A036EC44F58FA12D6C45"},
      {std::string(135, 'a'), "34367DC248BBD832F4E3E69DFAAC2F92638BD0BBD18F2912BA4EF454919CF446"},
      {std::string(136, 'a'), "A6C4D403279FE3E0AF03729CAADA8374B5CA54D8065329A3EBCAEB4B60AA386E"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keccak256Hex(AsBytes(c.input)), c.digest) << c.input.size();
}

TEST(KeccakTest, DiffersFromSha3) {
  std::array<uint8_t, 32> sha3;
  ComputeDigest("SHA3-256", {}, sha3);
  EXPECT_NE(Keccak256({}), sha3);
}

}  // namespace
}  // namespace ostrel::crypto
