#include "ostrel/base/strings/base64url.h"

#include "ostrel/base/strings/base64.h"

namespace ostrel {
namespace {

// Maps one alphabet onto the other, character by character.
std::string Translate(std::string_view input, char from_62, char from_63, char to_62, char to_63) {
  std::string result(input);
  for (char& c : result) {
    if (c == from_62) {
      c = to_62;
    } else if (c == from_63) {
      c = to_63;
    }
  }
  return result;
}

}  // namespace

void Base64UrlEncode(std::string_view input, Base64UrlEncodePolicy policy, std::string* output) {
  *output = Translate(Base64Encode(input), '+', '/', '-', '_');
  if (policy == Base64UrlEncodePolicy::OMIT_PADDING) {
    output->erase(output->find_last_not_of('=') + 1);
  }
}

bool Base64UrlDecode(std::string_view input, Base64UrlDecodePolicy policy, std::string* output) {
  // The standard characters are not part of this alphabet; without this
  // check the translation below would let them through.
  if (input.find_first_of("+/") != std::string_view::npos) return false;
  if (policy == Base64UrlDecodePolicy::DISALLOW_PADDING && input.find('=') != std::string_view::npos) return false;
  std::string standard = Translate(input, '-', '_', '+', '/');
  // Unpadded input gets its padding back where it may omit it; padded input
  // must already be complete, which the standard decoder checks.
  if (policy != Base64UrlDecodePolicy::REQUIRE_PADDING && !input.ends_with('=')) {
    standard.append((4 - standard.size() % 4) % 4, '=');
  }
  return Base64Decode(standard, output);
}

}  // namespace ostrel
