#include "velmoradriver/crypto_domain/resolved_name_cache.h"

size_t ResolvedNameCache::KeyHash::operator()(const Key& key) const {
  uint64_t hash = 0;
  for (int i = 0; i < 8; ++i) hash = (hash << 8) | key.name_hash[i];
  return static_cast<size_t>(hash);
}

void ResolvedNameCache::Put(const Key& key, std::string content_id, ostrel::Time now, ostrel::TimeDelta lifetime) {
  Erase(key);
  while (items_.size() >= kMaxEntries) {
    index_.erase(items_.back().first);
    items_.pop_back();
  }
  // Through TimeDelta, whose sums saturate.
  ostrel::TimeDelta expiry = (now - ostrel::Time::UnixEpoch()) + lifetime;
  items_.emplace_front(
      key, Entry{std::move(content_id), ostrel::Time::FromMicrosecondsSinceUnixEpoch(expiry.InMicroseconds())});
  index_[key] = items_.begin();
}

const ResolvedNameCache::Entry* ResolvedNameCache::Get(const Key& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  items_.splice(items_.begin(), items_, it->second);
  return &it->second->second;
}

void ResolvedNameCache::Erase(const Key& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  items_.erase(it->second);
  index_.erase(it);
}

const ResolvedNameCache::Entry* ResolvedNameCache::GetLive(const Key& key, ostrel::Time now) {
  const Entry* entry = Get(key);
  if (entry && entry->expiry < now) {
    Erase(key);
    return nullptr;
  }
  return entry;
}
