#ifndef OSTREL_NET_URL_REQUEST_TEST_TEST_HTTP_SERVER_H_
#define OSTREL_NET_URL_REQUEST_TEST_TEST_HTTP_SERVER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::net::url_request {

// An HTTP or HTTPS server on 127.0.0.1 with a thread of its own, for tests.
// Each connection carries one request; the handler's answer is sent as raw
// bytes, so tests can send any response, well-formed or not. The HTTPS
// server presents a self-signed certificate made on construction for
// 127.0.0.1 and localhost.
class TestHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
  };
  // Runs on the server's thread.
  using Handler = std::function<std::string(const Request&)>;

  enum class Kind { kHttp, kHttps };
  TestHttpServer(Kind kind, Handler handler);
  ~TestHttpServer();

  int port() const;
  // "http://127.0.0.1:<port>" or "https://..."
  std::string base_url() const;
  // The certificate in PEM, to trust it; empty for plain HTTP.
  const std::string& certificate_pem() const;
  // The requests served so far.
  std::vector<Request> requests() const;

  // A complete response with a body and its length.
  static std::string Response(int code, const std::string& content_type, const std::string& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_TEST_TEST_HTTP_SERVER_H_
