/*
 * Decodes base64 text after dropping line feeds; a carriage return stays in and makes the decoding
 * fail.
 */
#include "velmoradriver/base64_decoding.h"

#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_util.h"

bool Base64DecodeIgnoringNewlines(const std::string& base64, std::string* bytes) {
  std::string without_newlines;
  ostrel::RemoveChars(base64, "\n", &without_newlines);
  return ostrel::Base64Decode(without_newlines, bytes);
}
