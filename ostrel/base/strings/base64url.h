#ifndef OSTREL_BASE_STRINGS_BASE64URL_H_
#define OSTREL_BASE_STRINGS_BASE64URL_H_

#include <string>
#include <string_view>

namespace ostrel {

// base64url (RFC 4648 section 5): the alphabet with "-" and "_" in place of
// "+" and "/".
enum class Base64UrlEncodePolicy {
  INCLUDE_PADDING,
  OMIT_PADDING,
};

enum class Base64UrlDecodePolicy {
  // The input must be padded to a multiple of 4 characters.
  REQUIRE_PADDING,
  // Padding may be present (then it must be complete) or absent.
  IGNORE_PADDING,
  // No "=" may appear.
  DISALLOW_PADDING,
};

void Base64UrlEncode(std::string_view input, Base64UrlEncodePolicy policy, std::string* output);

// Refuses "+" and "/" and, like Base64Decode, whitespace. On failure `output`
// is left unchanged.
[[nodiscard]] bool Base64UrlDecode(std::string_view input, Base64UrlDecodePolicy policy, std::string* output);

}  // namespace ostrel

#endif  // OSTREL_BASE_STRINGS_BASE64URL_H_
