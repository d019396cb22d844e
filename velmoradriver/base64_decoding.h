#ifndef VELMORADRIVER_BASE64_DECODING_H_
#define VELMORADRIVER_BASE64_DECODING_H_

#include <string>

// Standard base64 in which line feeds are ignored.
bool Base64DecodeIgnoringNewlines(const std::string& base64, std::string* bytes);

#endif  // VELMORADRIVER_BASE64_DECODING_H_
