#ifndef VELMORADRIVER_CRYPTO_DOMAIN_ENS_NAME_HASH_H_
#define VELMORADRIVER_CRYPTO_DOMAIN_ENS_NAME_HASH_H_

#include <array>
#include <cstdint>
#include <string_view>

using NameHash = std::array<uint8_t, 32>;

// The Ethereum Name Service hash of a dotted name: labels from right to left,
// each hashed byte for byte (empty labels included) into the running node.
NameHash EnsNameHash(std::string_view name);

#endif  // VELMORADRIVER_CRYPTO_DOMAIN_ENS_NAME_HASH_H_
