/*
 * Computes SHA-256 digests through ComputeDigest; the string form copies the raw digest by
 * iterators, so zero bytes in it are kept.
 */
#include "ostrel/crypto/sha2.h"

#include "ostrel/crypto/digest.h"

namespace ostrel::crypto {

std::array<uint8_t, kSHA256Length> SHA256Hash(std::span<const uint8_t> input) {
  std::array<uint8_t, kSHA256Length> digest;
  ComputeDigest("SHA256", input, digest);
  return digest;
}

std::string SHA256HashString(std::string_view str) {
  std::array<uint8_t, kSHA256Length> digest = SHA256Hash(AsBytes(str));
  return std::string(digest.begin(), digest.end());
}

}  // namespace ostrel::crypto
