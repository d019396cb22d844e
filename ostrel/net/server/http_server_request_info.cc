/*
 * Answers header lookups on a parsed request, where names must come in lower case because they are
 * the map's keys, and tests comma-separated values for a token.
 */
#include "ostrel/net/server/http_server_request_info.h"

#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"

namespace ostrel::net {

HttpServerRequestInfo::HttpServerRequestInfo() = default;
HttpServerRequestInfo::HttpServerRequestInfo(const HttpServerRequestInfo&) = default;
HttpServerRequestInfo& HttpServerRequestInfo::operator=(const HttpServerRequestInfo&) = default;
HttpServerRequestInfo::HttpServerRequestInfo(HttpServerRequestInfo&&) noexcept = default;
HttpServerRequestInfo& HttpServerRequestInfo::operator=(HttpServerRequestInfo&&) noexcept = default;
HttpServerRequestInfo::~HttpServerRequestInfo() = default;

std::string HttpServerRequestInfo::GetHeaderValue(const std::string& header_name) const {
  auto it = headers.find(header_name);
  return it == headers.end() ? std::string() : it->second;
}

bool HttpServerRequestInfo::HasHeaderValue(const std::string& header_name, const std::string& header_value) const {
  auto it = headers.find(header_name);
  return it != headers.end() && HeaderValueHasToken(it->second, header_value);
}

bool HeaderValueHasToken(std::string_view value, std::string_view token) {
  // The split keeps blanks, and TrimString removes them piece by piece, so "Keep-Alive,\t Close "
  // gives "Keep-Alive" and "Close". Whole pieces are compared: "websocket2" does not hold
  // "websocket".
  for (std::string_view part : SplitStringViews(value, ",", KEEP_WHITESPACE, SPLIT_WANT_ALL)) {
    if (EqualsCaseInsensitiveASCII(TrimString(part, " \t", TRIM_ALL), token)) return true;
  }
  return false;
}

}  // namespace ostrel::net
