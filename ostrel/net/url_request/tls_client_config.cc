#include "ostrel/net/url_request/tls_client_config.h"

namespace ostrel::net::url_request {

TlsClientConfig::TlsClientConfig(const std::string& extra_root_certificates)
    : context_(boost::asio::ssl::context::tls_client) {
  boost::system::error_code ignored;
  // A machine without system roots still trusts the extra ones.
  context_.set_default_verify_paths(ignored);
  if (!extra_root_certificates.empty())
    context_.add_certificate_authority(boost::asio::buffer(extra_root_certificates), ignored);
}

}  // namespace ostrel::net::url_request
