#ifndef OSTREL_BASE_STRINGS_BASE64_H_
#define OSTREL_BASE_STRINGS_BASE64_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel {

// Standard base64 (RFC 4648 section 4), always padded with "=".
std::string Base64Encode(std::string_view input);
std::string Base64Encode(std::span<const uint8_t> input);

// Strict standard base64: the length is a multiple of 4, padding is required
// and only at the end, and every other character is in the alphabet. No
// whitespace is accepted, line breaks included (callers that accept wrapped
// text strip the breaks first). Unused bits of the last character are ignored.
// On failure `output` is left unchanged.
[[nodiscard]] bool Base64Decode(std::string_view input, std::string* output);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_BASE64_H_
