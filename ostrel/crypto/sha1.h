#ifndef OSTREL_CRYPTO_SHA1_H_
#define OSTREL_CRYPTO_SHA1_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::crypto {

inline constexpr size_t kSHA1Length = 20;

std::array<uint8_t, kSHA1Length> SHA1Hash(std::span<const uint8_t> input);
// The 20-byte digest of `str` as a byte string.
std::string SHA1HashString(std::string_view str);

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_SHA1_H_
