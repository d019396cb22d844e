/*
 * Reads 64-bit numbers and byte strings out of ABI-encoded data, giving nullopt for what does not
 * fit; DecodeAbiBytes follows an offset word to a length word through ReadAbiUint64. The span it
 * returns points into the caller's data, which must outlive it.
 */
#include "velmoradriver/crypto_domain/abi.h"

#include <algorithm>

namespace {

constexpr uint64_t kWord = 32;

}  // namespace

std::optional<uint64_t> ReadAbiUint64(std::span<const uint8_t> data, uint64_t position) {
  // The size test comes first, since the subtraction would wrap for data shorter than a word.
  if (data.size() < kWord || position > data.size() - kWord) return std::nullopt;
  const uint8_t* word = data.data() + position;
  if (std::any_of(word, word + 24, [](uint8_t byte) { return byte != 0; })) return std::nullopt;
  uint64_t value = 0;
  for (int i = 24; i < 32; ++i) value = (value << 8) | word[i];
  return value;
}

std::optional<std::span<const uint8_t>> DecodeAbiBytes(std::span<const uint8_t> data, uint64_t position,
                                                       uint64_t base) {
  std::optional<uint64_t> offset = ReadAbiUint64(data, position);
  if (!offset || base > data.size() || *offset > data.size() - base) return std::nullopt;
  uint64_t start = base + *offset;
  // A successful read leaves at least one word after `start`.
  std::optional<uint64_t> length = ReadAbiUint64(data, start);
  // With 96 bytes of data and start 32, a length of up to 32 passes.
  if (!length || *length > data.size() - start - kWord) return std::nullopt;
  return data.subspan(start + kWord, *length);
}
