#ifndef OSTREL_NET_SERVER_HTTP_SERVER_RESPONSE_INFO_H_
#define OSTREL_NET_SERVER_HTTP_SERVER_RESPONSE_INFO_H_

#include <string>
#include <utility>
#include <vector>

namespace ostrel::net {

// A response for the embedded HTTP server: status, headers in the order
// added, and body.
class HttpServerResponseInfo {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  explicit HttpServerResponseInfo(int status_code = 200);
  HttpServerResponseInfo(const HttpServerResponseInfo&);
  HttpServerResponseInfo& operator=(const HttpServerResponseInfo&);
  HttpServerResponseInfo(HttpServerResponseInfo&&) noexcept;
  HttpServerResponseInfo& operator=(HttpServerResponseInfo&&) noexcept;
  ~HttpServerResponseInfo();

  static HttpServerResponseInfo CreateFor404();
  // A 500 whose body is `body`, as text/html.
  static HttpServerResponseInfo CreateFor500(const std::string& body);

  void AddHeader(const std::string& name, const std::string& value);
  // Sets the body (moved in, so a large one is not copied) and a
  // Content-Type header.
  void SetBody(std::string body, const std::string& content_type);

  // The whole response as it goes on the wire. Content-Length always comes
  // from the body, so that a keep-alive client knows where the response
  // ends even when it has no body.
  std::string Serialize() const;

  int status_code() const { return status_code_; }
  const Headers& headers() const { return headers_; }
  const std::string& body() const { return body_; }

 private:
  int status_code_;
  Headers headers_;
  std::string body_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_SERVER_HTTP_SERVER_RESPONSE_INFO_H_
