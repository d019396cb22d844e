/*
 * Creates a request job for each URL request and holds what the jobs share: the provider endpoint,
 * the clock and the cache of resolved names. After an eth lookup a job hands over the content id
 * and a fetcher for the time to live; the handler caches the id at once and keeps the fetcher
 * until its answer or error arrives.
 */
#include "velmoradriver/crypto_domain/crypto_domain_protocol_handler.h"

#include <algorithm>

#include "velmoradriver/crypto_domain/abi.h"
#include "velmoradriver/crypto_domain/crypto_domain_request_job.h"

namespace {

constexpr ostrel::TimeDelta kDefaultLifetime = ostrel::TimeDelta::FromSeconds(300);

}  // namespace

CryptoDomainProtocolHandler::CryptoDomainProtocolHandler(ostrel::Url provider_endpoint, Clock clock)
    : provider_endpoint_(std::move(provider_endpoint)), clock_(std::move(clock)) {}

CryptoDomainProtocolHandler::~CryptoDomainProtocolHandler() = default;

std::unique_ptr<ostrel::net::url_request::NetRequestJob> CryptoDomainProtocolHandler::MaybeCreateJob(
    ostrel::net::url_request::URLRequest* request) {
  return std::make_unique<CryptoDomainRequestJob>(request, this);
}

void CryptoDomainProtocolHandler::CacheAndQueryTtl(const NameHash& name_hash, const std::string& content_id,
                                                   std::unique_ptr<EthCallFetcher> ttl_fetcher) {
  // Stored before the query starts, so the name stays cached for 300 seconds if the query fails or
  // answers with zero or a malformed word.
  cache_.Put({ResolvedNameCache::kEthName, name_hash}, content_id, Now(), kDefaultLifetime);
  EthCallFetcher* fetcher = ttl_fetcher.get();
  // Listed before Start, so both callbacks find the fetcher there to remove.
  pending_ttl_fetchers_.push_back(std::move(ttl_fetcher));
  fetcher->set_callbacks([this, fetcher, name_hash, content_id](
                             std::vector<uint8_t> answer) { OnTtlResolved(fetcher, name_hash, content_id, answer); },
                         [this, fetcher](int) { RemovePending(fetcher); });
  fetcher->Start();
}

void CryptoDomainProtocolHandler::OnTtlResolved(EthCallFetcher* fetcher, const NameHash& name_hash,
                                                const std::string& content_id, const std::vector<uint8_t>& answer) {
  std::optional<uint64_t> ttl = answer.size() == 32 ? ReadAbiUint64(answer, 0) : std::nullopt;
  if (ttl && *ttl != 0) {
    // Capped at the int64_t maximum first, as a larger uint64_t would turn negative in the cast.
    ostrel::TimeDelta lifetime = ostrel::TimeDelta::FromSeconds(
        static_cast<int64_t>(std::min<uint64_t>(*ttl, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))));
    cache_.Put({ResolvedNameCache::kEthName, name_hash}, content_id, Now(), lifetime);
  }
  // Must stay last: it destroys the fetcher that is delivering this answer.
  RemovePending(fetcher);
}

void CryptoDomainProtocolHandler::RemovePending(EthCallFetcher* fetcher) {
  pending_ttl_fetchers_.remove_if([fetcher](const auto& pending) { return pending.get() == fetcher; });
}
