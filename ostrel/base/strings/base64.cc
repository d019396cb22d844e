/*
 * Converts bytes to padded base64 text and back. The encoder packs three bytes into a 24-bit group
 * and writes it as four 6-bit indexes into the alphabet; the decoder reverses this through a table
 * built at compile time from the same alphabet. Decoded bytes gather in a local string that
 * reaches the caller only after the last check, so a failure leaves the caller's string alone.
 */
#include "ostrel/base/strings/base64.h"

#include <array>

namespace ostrel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotInAlphabet = -1;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  table.fill(kNotInAlphabet);
  // Stops at 64 because the array also holds the literal's terminating NUL, which must stay
  // outside the alphabet.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 256> kDecodeTable = MakeDecodeTable();

// Where char is signed, a byte such as 0xFB would be a negative index without the cast.
int8_t SextetOf(char c) { return kDecodeTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::string Base64Encode(std::string_view input) {
  std::string result;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  result.reserve((input.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= input.size(); i += 3) {
    const uint32_t group = static_cast<uint8_t>(input[i]) << 16 | static_cast<uint8_t>(input[i + 1]) << 8 |
                           static_cast<uint8_t>(input[i + 2]);
    result.push_back(kAlphabet[group >> 18]);
    result.push_back(kAlphabet[(group >> 12) & 0x3F]);
    result.push_back(kAlphabet[(group >> 6) & 0x3F]);
    result.push_back(kAlphabet[group & 0x3F]);
  }
  const size_t rest = input.size() - i;
  if (rest > 0) {
    // Absent bytes count as zero bits: "f" (0x66) gives 0x660000, whose top two sextets, 25 and
    // 32, are "Zg".
    const uint32_t group =
        static_cast<uint8_t>(input[i]) << 16 | (rest == 2 ? static_cast<uint8_t>(input[i + 1]) << 8 : 0);
    result.push_back(kAlphabet[group >> 18]);
    result.push_back(kAlphabet[(group >> 12) & 0x3F]);
    result.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    result.push_back('=');
  }
  return result;
}

std::string Base64Encode(std::span<const uint8_t> input) {
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
}

bool Base64Decode(std::string_view input, std::string* output) {
  if (input.size() % 4 != 0) return false;
  size_t padding = 0;
  if (input.ends_with("==")) {
    padding = 2;
  } else if (input.ends_with('=')) {
    padding = 1;
  }
  const size_t data_chars = input.size() - padding;
  std::string decoded;
  decoded.reserve(input.size() / 4 * 3);
  uint32_t group = 0;
  for (size_t i = 0; i < data_chars; ++i) {
    const int8_t sextet = SextetOf(input[i]);
    if (sextet == kNotInAlphabet) return false;  // also any '=' before the end
    group = group << 6 | static_cast<uint32_t>(sextet);
    if (i % 4 == 3) {
      decoded.push_back(static_cast<char>(group >> 16));
      decoded.push_back(static_cast<char>(group >> 8));
      decoded.push_back(static_cast<char>(group));
      group = 0;
    }
  }
  // The final, padded group holds 2 characters (one byte) or 3 (two bytes);
  // "====" or "x===" leave fewer, which no encoder makes.
  const size_t tail = data_chars % 4;
  if (padding > 0 && tail != 4 - padding) return false;
  if (tail == 2) {
    // Two characters carry 12 bits, of which the low 4 are dropped: "Zg" is 25 << 6 | 32 = 1632,
    // and 1632 >> 4 = 102, which is 'f'.
    decoded.push_back(static_cast<char>(group >> 4));
  } else if (tail == 3) {
    // Three characters carry 18 bits; the low 2 are dropped and each cast keeps 8 of the rest.
    decoded.push_back(static_cast<char>(group >> 10));
    decoded.push_back(static_cast<char>(group >> 2));
  }
  *output = std::move(decoded);
  return true;
}

}  // namespace ostrel
