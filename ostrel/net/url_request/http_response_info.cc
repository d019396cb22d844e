/*
 * Turns raw header text into a response headers object, first reducing its line breaks to single
 * newlines.
 */
#include "ostrel/net/url_request/http_response_info.h"

namespace ostrel::net::url_request {

std::shared_ptr<const HttpResponseHeaders> ParseRawResponseHeaders(std::string_view raw_headers) {
  std::string normalized;
  size_t start = 0;
  while (start < raw_headers.size()) {
    size_t end = raw_headers.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = raw_headers.size();
    // Skips the empty piece between "\r" and "\n", so "A: 1\r\n\r\nB: 2" becomes "A: 1\nB: 2".
    if (end > start) {
      if (!normalized.empty()) normalized += '\n';
      normalized.append(raw_headers.substr(start, end - start));
    }
    start = end + 1;
  }
  return std::make_shared<const HttpResponseHeaders>(normalized);
}

}  // namespace ostrel::net::url_request
