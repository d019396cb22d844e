#ifndef OSTREL_NET_SERVER_HTTP_SERVER_REQUEST_INFO_H_
#define OSTREL_NET_SERVER_HTTP_SERVER_REQUEST_INFO_H_

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ostrel/net/base/ip_endpoint.h"

namespace ostrel::net {

// One parsed HTTP request as the server hands it to its delegate.
struct HttpServerRequestInfo {
  // Lower-cased header names; repeated headers are joined with ",".
  using HeadersMap = std::map<std::string, std::string>;

  HttpServerRequestInfo();
  HttpServerRequestInfo(const HttpServerRequestInfo&);
  HttpServerRequestInfo& operator=(const HttpServerRequestInfo&);
  HttpServerRequestInfo(HttpServerRequestInfo&&) noexcept;
  HttpServerRequestInfo& operator=(HttpServerRequestInfo&&) noexcept;
  ~HttpServerRequestInfo();

  // The value of a header, by its lower-case name; empty when absent.
  std::string GetHeaderValue(const std::string& header_name) const;
  // Whether the header is present and HeaderValueHasToken(its value,
  // header_value).
  bool HasHeaderValue(const std::string& header_name, const std::string& header_value) const;

  IPEndPoint peer;
  std::string method;
  // The request target exactly as sent, query included.
  std::string path;
  // The body.
  std::string data;
  HeadersMap headers;
  // Becomes true once the client has closed (or half-closed) the connection
  // that carried the request, or the connection is gone: an answer then
  // reaches no one. Null for a request that no connection carried.
  std::shared_ptr<const std::atomic<bool>> peer_closed;
};

// Whether a comma-separated header value holds `token`, compared without
// regard to ASCII case after trimming blanks and tabs.
bool HeaderValueHasToken(std::string_view value, std::string_view token);

}  // namespace ostrel::net

#endif  // OSTREL_NET_SERVER_HTTP_SERVER_REQUEST_INFO_H_
