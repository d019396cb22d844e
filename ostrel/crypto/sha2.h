#ifndef OSTREL_CRYPTO_SHA2_H_
#define OSTREL_CRYPTO_SHA2_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::crypto {

inline constexpr size_t kSHA256Length = 32;

std::array<uint8_t, kSHA256Length> SHA256Hash(std::span<const uint8_t> input);
// The 32-byte digest of `str` as a byte string.
std::string SHA256HashString(std::string_view str);

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_SHA2_H_
