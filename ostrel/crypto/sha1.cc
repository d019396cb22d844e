/*
 * Computes SHA-1 digests through ComputeDigest; the string form copies the raw digest by
 * iterators, so zero bytes in it are kept.
 */
#include "ostrel/crypto/sha1.h"

#include "ostrel/crypto/digest.h"

namespace ostrel::crypto {

std::array<uint8_t, kSHA1Length> SHA1Hash(std::span<const uint8_t> input) {
  std::array<uint8_t, kSHA1Length> digest;
  ComputeDigest("SHA1", input, digest);
  return digest;
}

std::string SHA1HashString(std::string_view str) {
  std::array<uint8_t, kSHA1Length> digest = SHA1Hash(AsBytes(str));
  return std::string(digest.begin(), digest.end());
}

}  // namespace ostrel::crypto
