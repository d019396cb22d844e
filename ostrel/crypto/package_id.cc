/*
 * Turns a public key into its package id by hashing it and spelling each half byte as a letter,
 * high half first, so e3 becomes "od".
 */
#include "ostrel/crypto/package_id.h"

#include "ostrel/crypto/sha2.h"

namespace ostrel::crypto {

std::string PackageIdFromPublicKey(std::span<const uint8_t> public_key_info) {
  std::array<uint8_t, kSHA256Length> hash = SHA256Hash(public_key_info);
  std::string id;
  id.reserve(kPackageIdHashBytes * 2);
  for (uint8_t byte : std::span(hash).first(kPackageIdHashBytes)) {
    id.push_back(static_cast<char>('a' + (byte >> 4)));
    id.push_back(static_cast<char>('a' + (byte & 0x0f)));
  }
  return id;
}

}  // namespace ostrel::crypto
