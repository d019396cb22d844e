#ifndef VELMORADRIVER_CRYPTO_DOMAIN_CRYPTO_DOMAIN_PROTOCOL_HANDLER_H_
#define VELMORADRIVER_CRYPTO_DOMAIN_CRYPTO_DOMAIN_PROTOCOL_HANDLER_H_

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/base/time.h"
#include "ostrel/net/url_request/protocol_handler.h"
#include "ostrel/url/url.h"
#include "velmoradriver/crypto_domain/eth_call_fetcher.h"
#include "velmoradriver/crypto_domain/resolved_name_cache.h"

// Serves "ipfs" or "ipns" URLs (one handler per scheme): names under "eth"
// and "crypto" are resolved on chain through the JSON-RPC provider at
// `provider_endpoint` (a setting; none by default), everything else goes to
// the context's IPFS gateway. Lives as long as its request context.
class CryptoDomainProtocolHandler : public ostrel::net::url_request::ProtocolHandler {
 public:
  using Clock = ostrel::RepeatingCallback<ostrel::Time()>;

  explicit CryptoDomainProtocolHandler(ostrel::Url provider_endpoint, Clock clock = &ostrel::Time::Now);
  ~CryptoDomainProtocolHandler() override;

  std::unique_ptr<ostrel::net::url_request::NetRequestJob> MaybeCreateJob(
      ostrel::net::url_request::URLRequest* request) override;

  const ostrel::Url& provider_endpoint() const { return provider_endpoint_; }
  ResolvedNameCache& cache() { return cache_; }
  ostrel::Time Now() const { return clock_.Run(); }

  // Caches the content id for 300 seconds, then for the registry's time to
  // live once `ttl_fetcher` learns it; the fetcher lives here until it ends.
  void CacheAndQueryTtl(const NameHash& name_hash, const std::string& content_id,
                        std::unique_ptr<EthCallFetcher> ttl_fetcher);

 private:
  void OnTtlResolved(EthCallFetcher* fetcher, const NameHash& name_hash, const std::string& content_id,
                     const std::vector<uint8_t>& answer);
  void RemovePending(EthCallFetcher* fetcher);

  const ostrel::Url provider_endpoint_;
  const Clock clock_;
  ResolvedNameCache cache_;
  std::list<std::unique_ptr<EthCallFetcher>> pending_ttl_fetchers_;
};

#endif  // VELMORADRIVER_CRYPTO_DOMAIN_CRYPTO_DOMAIN_PROTOCOL_HANDLER_H_
