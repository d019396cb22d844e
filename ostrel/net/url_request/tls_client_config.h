#ifndef OSTREL_NET_URL_REQUEST_TLS_CLIENT_CONFIG_H_
#define OSTREL_NET_URL_REQUEST_TLS_CLIENT_CONFIG_H_

#include <boost/asio/ssl/context.hpp>
#include <string>

namespace ostrel::net::url_request {

// The TLS client settings of a request context: the system's trusted roots
// and any extra ones. Loading the roots is costly, so a context does it once.
class TlsClientConfig {
 public:
  explicit TlsClientConfig(const std::string& extra_root_certificates);

  boost::asio::ssl::context& context() { return context_; }

 private:
  boost::asio::ssl::context context_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_TLS_CLIENT_CONFIG_H_
