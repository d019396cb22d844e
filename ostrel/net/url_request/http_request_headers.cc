/*
 * Stores request headers as a vector of pairs and looks them up by linear scan, which keeps
 * insertion order. The set and get methods share one lookup, so they agree on which names are
 * equal.
 */
#include "ostrel/net/url_request/http_request_headers.h"

#include <algorithm>

#include "ostrel/base/strings/string_util.h"

namespace ostrel::net::url_request {

namespace {

template <typename Headers>
auto FindHeader(Headers& headers, std::string_view name) {
  return std::find_if(headers.begin(), headers.end(),
                      [name](const auto& header) { return EqualsCaseInsensitiveASCII(header.first, name); });
}

}  // namespace

void HttpRequestHeaders::SetHeader(std::string_view name, std::string_view value) {
  auto it = FindHeader(headers_, name);
  if (it == headers_.end()) {
    headers_.emplace_back(name, value);
  } else {
    // Only the value changes: setting "accept" after "Accept" keeps the first spelling and
    // position.
    it->second = value;
  }
}

void HttpRequestHeaders::SetHeaderIfMissing(std::string_view name, std::string_view value) {
  if (!HasHeader(name)) headers_.emplace_back(name, value);
}

// Leaves `value` untouched when the header is absent.
bool HttpRequestHeaders::GetHeader(std::string_view name, std::string* value) const {
  auto it = FindHeader(headers_, name);
  if (it == headers_.end()) return false;
  *value = it->second;
  return true;
}

bool HttpRequestHeaders::HasHeader(std::string_view name) const {
  std::string ignored;
  return GetHeader(name, &ignored);
}

}  // namespace ostrel::net::url_request
