#ifndef OSTREL_CRYPTO_KECCAK_H_
#define OSTREL_CRYPTO_KECCAK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel::crypto {

// 25 lanes of 64 bits; lane i is bytes 8i to 8i+7 of the state, little-endian.
using KeccakState = std::array<uint64_t, 25>;

// The Keccak-f[1600] permutation (24 rounds), in place.
void KeccakF1600(KeccakState& state);

// The Keccak sponge with the original Keccak padding (0x01 ... 0x80, as
// Ethereum uses it, not SHA-3's 0x06), capacity 2 * output.size() bytes.
// `output` is at most 100 bytes long.
void Keccak256(std::span<const uint8_t> input, std::span<uint8_t> output);

inline constexpr size_t kKeccak256Length = 32;

std::array<uint8_t, kKeccak256Length> Keccak256(std::span<const uint8_t> input);

}  // namespace ostrel::crypto

#endif  // OSTREL_CRYPTO_KECCAK_H_
