#ifndef OSTREL_NET_URL_REQUEST_URL_REQUEST_CONTEXT_BUILDER_H_
#define OSTREL_NET_URL_REQUEST_URL_REQUEST_CONTEXT_BUILDER_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/net/url_request/protocol_handler.h"
#include "ostrel/net/url_request/url_request_context.h"

namespace ostrel::net::url_request {

// Collects the settings of a URLRequestContext. The context serves "http"
// and "https" itself, then the schemes registered here. Build on the network
// thread the context will live on.
class URLRequestContextBuilder {
 public:
  using ProtocolHandlerFactory = RepeatingCallback<std::unique_ptr<ProtocolHandler>()>;

  URLRequestContextBuilder();
  ~URLRequestContextBuilder();

  // Sent as "User-Agent"; none when empty.
  void set_user_agent(std::string user_agent) { user_agent_ = std::move(user_agent); }
  // PEM certificates that HTTPS trusts besides the system's roots.
  void set_extra_root_certificates(std::string pem) { extra_root_certificates_ = std::move(pem); }
  // A handler for a scheme the context does not serve yet.
  void SetProtocolHandler(std::string scheme, std::unique_ptr<ProtocolHandler> handler);

  // Off by default. When on, Build registers a handler of the factory's for
  // "ipfs" and a separate one for "ipns".
  void set_crypto_domain_enabled(bool enabled) { crypto_domain_enabled_ = enabled; }
  void set_crypto_domain_handler_factory(ProtocolHandlerFactory factory) {
    crypto_domain_handler_factory_ = std::move(factory);
  }
  // The IPFS gateway, "host" or "host:port"; empty by default.
  void set_ipfs_gateway_host(std::string host) { ipfs_gateway_host_ = std::move(host); }

  std::unique_ptr<URLRequestContext> Build();

 private:
  std::string user_agent_;
  std::string extra_root_certificates_;
  std::vector<std::pair<std::string, std::unique_ptr<ProtocolHandler>>> protocol_handlers_;
  bool crypto_domain_enabled_ = false;
  ProtocolHandlerFactory crypto_domain_handler_factory_;
  std::string ipfs_gateway_host_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_URL_REQUEST_CONTEXT_BUILDER_H_
