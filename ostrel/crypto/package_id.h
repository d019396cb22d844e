#ifndef OSTREL_CRYPTO_PACKAGE_ID_H_
#define OSTREL_CRYPTO_PACKAGE_ID_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ostrel::crypto {

// How many leading bytes of the key's SHA-256 make up an id.
inline constexpr size_t kPackageIdHashBytes = 16;

// The 32-letter id of an extension package signed by `public_key_info` (DER
// SubjectPublicKeyInfo): the first 16 bytes of its SHA-256, one letter per
// half byte, 0 to 15 written as "a" to "p".
std::string PackageIdFromPublicKey(std::span<const uint8_t> public_key_info);

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_PACKAGE_ID_H_
