/*
 * Turns the collected settings into a context. Handlers are added with emplace, which never
 * replaces an entry, so the order in Build decides who serves a scheme: built-in HTTP first, then
 * registered handlers, then the factory's.
 */
#include "ostrel/net/url_request/url_request_context_builder.h"

#include "ostrel/net/url_request/http_request_job.h"
#include "ostrel/net/url_request/tls_client_config.h"

namespace ostrel::net::url_request {

URLRequestContextBuilder::URLRequestContextBuilder() = default;

URLRequestContextBuilder::~URLRequestContextBuilder() = default;

void URLRequestContextBuilder::SetProtocolHandler(std::string scheme, std::unique_ptr<ProtocolHandler> handler) {
  protocol_handlers_.emplace_back(std::move(scheme), std::move(handler));
}

std::unique_ptr<URLRequestContext> URLRequestContextBuilder::Build() {
  std::unique_ptr<URLRequestContext> context(new URLRequestContext());
  context->user_agent_ = user_agent_;
  context->tls_client_config_ = std::make_unique<TlsClientConfig>(extra_root_certificates_);
  auto& handlers = context->protocol_handlers_;
  handlers.emplace("http", std::make_unique<HttpProtocolHandler>());
  handlers.emplace("https", std::make_unique<HttpProtocolHandler>());
  // A scheme that already has a handler keeps it.
  for (auto& [scheme, handler] : protocol_handlers_) handlers.emplace(std::move(scheme), std::move(handler));
  // The handlers have been moved out, so a second Build would not have them.
  protocol_handlers_.clear();
  // Needs both the switch and a factory; otherwise the context's gateway host stays empty. An
  // "ipfs" handler registered by hand wins over the factory's.
  if (crypto_domain_enabled_ && crypto_domain_handler_factory_) {
    handlers.emplace("ipfs", crypto_domain_handler_factory_.Run());
    handlers.emplace("ipns", crypto_domain_handler_factory_.Run());
    context->ipfs_gateway_host_ = ipfs_gateway_host_;
  }
  return context;
}

}  // namespace ostrel::net::url_request
