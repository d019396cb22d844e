#ifndef OSTREL_NET_URL_REQUEST_HTTP_REQUEST_HEADERS_H_
#define OSTREL_NET_URL_REQUEST_HTTP_REQUEST_HEADERS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::net::url_request {

// Request headers in the order they were set; names compare without regard
// to ASCII case.
class HttpRequestHeaders {
 public:
  using Header = std::pair<std::string, std::string>;

  // Replaces an earlier value of the same header in its place.
  void SetHeader(std::string_view name, std::string_view value);
  void SetHeaderIfMissing(std::string_view name, std::string_view value);
  bool GetHeader(std::string_view name, std::string* value) const;
  bool HasHeader(std::string_view name) const;

  const std::vector<Header>& headers() const { return headers_; }

 private:
  std::vector<Header> headers_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_HTTP_REQUEST_HEADERS_H_
