#ifndef OSTREL_NET_URL_REQUEST_HTTP_RESPONSE_INFO_H_
#define OSTREL_NET_URL_REQUEST_HTTP_RESPONSE_INFO_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/base/time.h"
#include "ostrel/net/base/http_response_headers.h"

namespace ostrel::net::url_request {

// The outcome of resolving the request's host: a net error (0 when it did
// not fail) and whether the answer came over a secure channel.
struct ResolveErrorInfo {
  int error = 0;
  bool is_secure_network = false;
};

struct HttpResponseInfo {
  std::shared_ptr<const HttpResponseHeaders> headers;
  Time request_time;
  Time response_time;
  ResolveErrorInfo resolve_error_info;
};

// The request line ("GET /path HTTP/1.1\r\n") and headers a job sent.
struct HttpRawRequestHeaders {
  std::string request_line;
  std::vector<std::pair<std::string, std::string>> headers;
};
using RequestHeadersCallback = RepeatingCallback<void(HttpRawRequestHeaders)>;

// Response headers from raw header text. Any run of line breaks ("\r\n" or
// "\n") separates two lines, so an empty line does not end the block.
std::shared_ptr<const HttpResponseHeaders> ParseRawResponseHeaders(std::string_view raw_headers);

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_HTTP_RESPONSE_INFO_H_
