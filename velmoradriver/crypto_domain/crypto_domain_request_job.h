#ifndef VELMORADRIVER_CRYPTO_DOMAIN_CRYPTO_DOMAIN_REQUEST_JOB_H_
#define VELMORADRIVER_CRYPTO_DOMAIN_CRYPTO_DOMAIN_REQUEST_JOB_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/base/time.h"
#include "ostrel/net/url_request/net_request_job.h"
#include "ostrel/net/url_request/url_request.h"
#include "velmoradriver/crypto_domain/ens_name_hash.h"
#include "velmoradriver/crypto_domain/eth_call_fetcher.h"

class CryptoDomainProtocolHandler;

// Answers one "ipfs" or "ipns" URL: resolves an "eth" or "crypto" name on
// chain, then passes the IPFS gateway's response through, or answers with a
// 307 to the redirect URL a "crypto" name's records give.
class CryptoDomainRequestJob : public ostrel::net::url_request::NetRequestJob,
                               public ostrel::net::url_request::URLRequest::Delegate {
 public:
  enum Mode { kFailed = 0, kEthName = 1, kCryptoName = 2, kGateway = 3 };

  CryptoDomainRequestJob(ostrel::net::url_request::URLRequest* request, CryptoDomainProtocolHandler* handler);
  ~CryptoDomainRequestJob() override;

  void Start() override;
  ostrel::net::url_request::LoadState GetLoadState() const override;
  void GetResponseInfo(ostrel::net::url_request::HttpResponseInfo* info) override;
  bool GetMimeType(std::string* mime_type) const override;
  int ReadRawData(std::shared_ptr<ostrel::net::IOBuffer> buf, int buf_size) override;
  void SetRequestHeadersCallback(ostrel::net::url_request::RequestHeadersCallback callback) override;

  // The gateway's URL for a URL of the scheme, host, path and query given.
  static ostrel::Url RewriteToGatewayUrl(std::string_view gateway_host, std::string_view scheme, std::string_view host,
                                         std::string_view path, std::string_view query);

 private:
  // The sub-request to the gateway.
  void OnResponseStarted(ostrel::net::url_request::URLRequest* request, int net_error) override;
  void OnReadCompleted(ostrel::net::url_request::URLRequest* request, int bytes_read) override;

  void SwitchToGateway(const std::string& content_id);
  bool StartInternalRedirect(const std::string& location);
  void OnResolutionFailed(int net_error);

  // Makes `fetcher_` a call to `contract`, answered at `on_result`.
  void Call(uint32_t selector, const EthAddress& contract, std::span<const uint8_t> arguments,
            void (CryptoDomainRequestJob::*on_result)(std::vector<uint8_t>));
  std::unique_ptr<EthCallFetcher> MakeFetcher(uint32_t selector, const EthAddress& contract,
                                              std::span<const uint8_t> arguments) const;
  void OnEnsResolverResolved(std::vector<uint8_t> answer);
  void OnEnsContentHashResolved(std::vector<uint8_t> answer);
  void OnCryptoRecordsResolved(std::vector<uint8_t> answer);
  void RedirectToIpfsRecord(const std::string& value, ostrel::TimeDelta lifetime);

  Mode mode_;
  CryptoDomainProtocolHandler* const handler_;
  std::unique_ptr<EthCallFetcher> fetcher_;
  NameHash name_hash_{};
  std::unique_ptr<ostrel::net::url_request::URLRequest> gateway_request_;
  ostrel::net::url_request::RequestHeadersCallback request_headers_callback_;
  std::shared_ptr<const ostrel::net::HttpResponseHeaders> synthesized_headers_;
  ostrel::Time synthesized_time_;
  ostrel::Url gateway_url_;
  int resolution_error_ = 0;
};

#endif  // VELMORADRIVER_CRYPTO_DOMAIN_CRYPTO_DOMAIN_REQUEST_JOB_H_
