#ifndef VELMORADRIVER_CRYPTO_DOMAIN_ABI_H_
#define VELMORADRIVER_CRYPTO_DOMAIN_ABI_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Readings of contract answers in the Ethereum ABI encoding: 32-byte
// big-endian words. Positions and lengths come from the peer, so each is
// compared with the bytes that remain before it is added to anything.

// The word at `position`, when it lies inside `data` and fits in 64 bits.
std::optional<uint64_t> ReadAbiUint64(std::span<const uint8_t> data, uint64_t position);

// A `bytes` or `string` value whose offset word is at `position`; the offset
// counts from `base`.
std::optional<std::span<const uint8_t>> DecodeAbiBytes(std::span<const uint8_t> data, uint64_t position,
                                                       uint64_t base = 0);

#endif  // VELMORADRIVER_CRYPTO_DOMAIN_ABI_H_
