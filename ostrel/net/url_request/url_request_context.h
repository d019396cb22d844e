#ifndef OSTREL_NET_URL_REQUEST_URL_REQUEST_CONTEXT_H_
#define OSTREL_NET_URL_REQUEST_URL_REQUEST_CONTEXT_H_

#include <map>
#include <memory>
#include <string>

#include "ostrel/net/url_request/load_state.h"
#include "ostrel/net/url_request/protocol_handler.h"
#include "ostrel/net/url_request/url_request.h"
#include "ostrel/url/url.h"

namespace ostrel::net::url_request {

class TlsClientConfig;
class URLRequest;

// The set-up that URLRequests run in, made by URLRequestContextBuilder, used
// and destroyed on the network thread that built it. Destroy its requests
// first.
class URLRequestContext {
 public:
  URLRequestContext(const URLRequestContext&) = delete;
  URLRequestContext& operator=(const URLRequestContext&) = delete;
  ~URLRequestContext();

  std::unique_ptr<URLRequest> CreateRequest(const Url& url, RequestPriority priority, URLRequest::Delegate* delegate,
                                            NetworkTrafficAnnotationTag traffic_annotation);

  const std::string& user_agent() const { return user_agent_; }
  // "host" or "host:port"; empty when none is set.
  const std::string& ipfs_gateway_host() const { return ipfs_gateway_host_; }
  // What HTTPS trusts.
  TlsClientConfig& tls_client_config() const { return *tls_client_config_; }

  // The job of the handler registered for the request's scheme, or null.
  std::unique_ptr<NetRequestJob> CreateJob(URLRequest* request) const;

 private:
  friend class URLRequestContextBuilder;
  URLRequestContext() = default;

  std::string user_agent_;
  std::string ipfs_gateway_host_;
  std::unique_ptr<TlsClientConfig> tls_client_config_;
  std::map<std::string, std::unique_ptr<ProtocolHandler>, std::less<>> protocol_handlers_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_URL_REQUEST_CONTEXT_H_
