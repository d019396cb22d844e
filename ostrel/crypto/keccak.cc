/*
 * Computes Keccak digests by XORing the input into a 200-byte state, permuting the state after
 * each full block, and reading the digest from its front. The output length sets the block size,
 * so the same input gives unrelated digests at different lengths. The fixed-size form passes a
 * 32-byte array to the general one.
 */
#include "ostrel/crypto/keccak.h"

#include <bit>

#include "ostrel/base/logging.h"

// OpenSSL 3.0 offers no Keccak-256 digest (only the SHA-3 padding), so the
// sponge is written here.

namespace ostrel::crypto {

namespace {

constexpr size_t kStateBytes = 200;

constexpr uint64_t kRoundConstants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000, 0x000000000000808b,
    0x0000000080000001, 0x8000000080008081, 0x8000000000008009, 0x000000000000008a, 0x0000000000000088,
    0x0000000080008009, 0x000000008000000a, 0x000000008000808b, 0x800000000000008b, 0x8000000000008089,
    0x8000000000008003, 0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// Rotation offset of lane x + 5y.
constexpr int kRotations[25] = {
    0, 1, 62, 28, 27, 36, 44, 6, 55, 20, 3, 10, 43, 25, 39, 41, 45, 15, 21, 8, 18, 2, 61, 56, 14,
};

// Shifting makes the byte order independent of the host. Byte 135 is the top byte of lane 16.
void XorByte(KeccakState& state, size_t index, uint8_t byte) {
  state[index / 8] ^= static_cast<uint64_t>(byte) << (8 * (index % 8));
}

uint8_t GetByte(const KeccakState& state, size_t index) {
  return static_cast<uint8_t>(state[index / 8] >> (8 * (index % 8)));
}

}  // namespace

void KeccakF1600(KeccakState& a) {
  for (uint64_t round_constant : kRoundConstants) {
    // Theta.
    uint64_t c[5];
    // The column parities must all be taken before any lane changes, since each column is mixed
    // with the parities of both its neighbours.
    for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    for (int x = 0; x < 5; ++x) {
      uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
      for (int y = 0; y < 25; y += 5) a[y + x] ^= d;
    }
    // Rho and pi: lane (x, y) moves to (y, 2x + 3y).
    KeccakState b;
    // The moves go to a second array so that no lane is overwritten before it is read. Lane 1 (x =
    // 1, y = 0), for example, lands in lane 10.
    for (int x = 0; x < 5; ++x) {
      for (int y = 0; y < 5; ++y) b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(a[x + 5 * y], kRotations[x + 5 * y]);
    }
    // Chi.
    for (int y = 0; y < 25; y += 5) {
      for (int x = 0; x < 5; ++x) a[y + x] = b[y + x] ^ (~b[y + (x + 1) % 5] & b[y + (x + 2) % 5]);
    }
    // Iota.
    a[0] ^= round_constant;
  }
}

void Keccak256(std::span<const uint8_t> input, std::span<uint8_t> output) {
  // At most 50 bytes, which keeps the block at 100 bytes or more, so the digest is read without
  // another permutation.
  CHECK(output.size() <= kStateBytes / 4);
  // A 32-byte digest gives blocks of 136 bytes.
  const size_t rate = kStateBytes - 2 * output.size();
  KeccakState state{};
  size_t position = 0;
  for (uint8_t byte : input) {
    XorByte(state, position++, byte);
    // Permuting as soon as a block is full keeps the position below the rate, so the padding has
    // room even after a 136-byte input.
    if (position == rate) {
      KeccakF1600(state);
      position = 0;
    }
  }
  // After 135 bytes both padding bytes fall on the same place and combine to 0x81, which works
  // because they are XORed in.
  XorByte(state, position, 0x01);
  XorByte(state, rate - 1, 0x80);
  KeccakF1600(state);
  for (size_t i = 0; i < output.size(); ++i) output[i] = GetByte(state, i);
}

std::array<uint8_t, kKeccak256Length> Keccak256(std::span<const uint8_t> input) {
  std::array<uint8_t, kKeccak256Length> digest;
  Keccak256(input, digest);
  return digest;
}

}  // namespace ostrel::crypto
