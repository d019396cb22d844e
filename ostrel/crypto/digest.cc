#include "ostrel/crypto/digest.h"

#include <openssl/evp.h>

#include "ostrel/base/logging.h"

namespace ostrel::crypto {

void ComputeDigest(const char* algorithm, std::span<const uint8_t> input, std::span<uint8_t> output) {
  size_t length = 0;
  // Fails only when libcrypto itself is broken.
  CHECK(EVP_Q_digest(nullptr, algorithm, nullptr, input.data(), input.size(), output.data(), &length) == 1);
  CHECK(length == output.size());
}

}  // namespace ostrel::crypto
