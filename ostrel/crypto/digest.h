#ifndef OSTREL_CRYPTO_DIGEST_H_
#define OSTREL_CRYPTO_DIGEST_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace ostrel::crypto {

// Writes the digest of `input` by `algorithm` (a libcrypto digest name such as
// "SHA256") into `output`, which must be exactly the digest's length.
void ComputeDigest(const char* algorithm, std::span<const uint8_t> input, std::span<uint8_t> output);

inline std::span<const uint8_t> AsBytes(std::string_view str) {
  return std::span(reinterpret_cast<const uint8_t*>(str.data()), str.size());
}

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_DIGEST_H_
