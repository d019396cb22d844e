#ifndef VELMORADRIVER_CRYPTO_DOMAIN_RESOLVED_NAME_CACHE_H_
#define VELMORADRIVER_CRYPTO_DOMAIN_RESOLVED_NAME_CACHE_H_

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "ostrel/base/time.h"
#include "velmoradriver/crypto_domain/ens_name_hash.h"

// Names resolved to IPFS content ids, at most 128, the least recently used
// leaving first. Expiry is looked at by the caller, on lookup.
class ResolvedNameCache {
 public:
  enum NameKind : int32_t { kEthName = 0, kCryptoName = 1 };
  struct Key {
    NameKind kind;
    NameHash name_hash;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    std::string content_id;
    ostrel::Time expiry;
  };

  static constexpr size_t kMaxEntries = 128;

  // Expiry = now + lifetime, saturating.
  void Put(const Key& key, std::string content_id, ostrel::Time now, ostrel::TimeDelta lifetime);
  // Makes the entry the most recently used; null when there is none.
  const Entry* Get(const Key& key);
  void Erase(const Key& key);
  // The entry when it has not expired by `now`; an expired one is removed.
  const Entry* GetLive(const Key& key, ostrel::Time now);

 private:
  struct KeyHash {
    // The name hash's first 8 bytes, big-endian.
    size_t operator()(const Key& key) const;
  };
  using Item = std::pair<Key, Entry>;

  std::list<Item> items_;  // most recently used first
  std::unordered_map<Key, std::list<Item>::iterator, KeyHash> index_;
};

#endif  // VELMORADRIVER_CRYPTO_DOMAIN_RESOLVED_NAME_CACHE_H_
