/*
 * Checks the SHA-1 and SHA-256 helpers against known digests, then checks that their byte and
 * string forms agree. The digests come back as raw bytes, so they are turned into lowercase hex to
 * compare with the table.
 */
#include <string>

#include "gtest/gtest.h"
#include "ostrel/crypto/sha1.h"
#include "ostrel/crypto/sha2.h"

namespace ostrel::crypto {
namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type matters: as a signed char, a byte above 0x7f would give a negative index
  // into the digits.
  for (unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

// The message is a std::string because one of them begins with a NUL, which a C string could not
// carry.
struct DigestVector {
  std::string message;
  const char* sha1;
  const char* sha256;
};

TEST(ShaTest, MatchesPublishedVectors) {
  const DigestVector kVectors[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      // Two blocks: the padding no longer fits in the first.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Bytes that are not text must pass through unchanged.
      {std::string("\0\xff", 2), "aa3e5dcdd77b153f2e59bd0d8794fde33cb4e486",
       "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
  };
  for (const DigestVector& vector : kVectors) {
    // Only the first 20 characters go into the trace, as one message is a million characters long.
    SCOPED_TRACE(vector.message.substr(0, 20));
    std::string sha1 = SHA1HashString(vector.message);
    EXPECT_EQ(sha1.size(), kSHA1Length);
    EXPECT_EQ(Hex(sha1), vector.sha1);
    std::string sha256 = SHA256HashString(vector.message);
    EXPECT_EQ(sha256.size(), kSHA256Length);
    EXPECT_EQ(Hex(sha256), vector.sha256);
  }
}

TEST(ShaTest, ByteAndStringFormsAgree) {
  // An array of three chars has no terminating NUL; a string literal would add a fourth byte and
  // change the digest.
  const uint8_t kBytes[] = {'a', 'b', 'c'};
  std::array<uint8_t, kSHA256Length> digest = SHA256Hash(kBytes);
  EXPECT_EQ(std::string(digest.begin(), digest.end()), SHA256HashString("abc"));
  std::array<uint8_t, kSHA1Length> sha1 = SHA1Hash(kBytes);
  EXPECT_EQ(std::string(sha1.begin(), sha1.end()), SHA1HashString("abc"));
}

}  // namespace
}  // namespace ostrel::crypto
