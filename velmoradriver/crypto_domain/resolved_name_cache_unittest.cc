/*
 * Checks the bounded name cache through its public calls. The time is passed in as a fixed value,
 * so no test has to sleep. The cases cover which entry leaves when the cache is full, keys that
 * differ only in kind, and the exact moment an entry expires.
 */
#include "velmoradriver/crypto_domain/resolved_name_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Key = ResolvedNameCache::Key;

Key KeyFor(int i, ResolvedNameCache::NameKind kind = ResolvedNameCache::kEthName) {
  return {kind, EnsNameHash("name" + std::to_string(i) + ".eth")};
}

const ostrel::Time kNow = ostrel::Time::FromMicrosecondsSinceUnixEpoch(1'000'000'000);

TEST(ResolvedNameCacheTest, EvictsTheLeastRecentlyUsed) {
  ResolvedNameCache cache;
  // Fills the cache to its limit, so name0 is now the least recently used.
  for (int i = 0; i < 128; ++i) cache.Put(KeyFor(i), "c" + std::to_string(i), kNow, ostrel::TimeDelta::FromSeconds(1));
  ASSERT_TRUE(cache.Get(KeyFor(0)));  // now the most recently used
  // This 129th entry pushes out name1, because the lookup above moved name0 to the front.
  cache.Put(KeyFor(128), "c128", kNow, ostrel::TimeDelta::FromSeconds(1));
  EXPECT_TRUE(cache.Get(KeyFor(0)));
  EXPECT_FALSE(cache.Get(KeyFor(1)));
  EXPECT_EQ(cache.Get(KeyFor(128))->content_id, "c128");
}

TEST(ResolvedNameCacheTest, KindsAreSeparateAndPutReplaces) {
  ResolvedNameCache cache;
  cache.Put(KeyFor(1), "eth", kNow, ostrel::TimeDelta::FromSeconds(1));
  cache.Put(KeyFor(1, ResolvedNameCache::kCryptoName), "crypto", kNow, ostrel::TimeDelta::FromSeconds(1));
  cache.Put(KeyFor(1), "eth2", kNow, ostrel::TimeDelta::FromSeconds(1));
  EXPECT_EQ(cache.Get(KeyFor(1))->content_id, "eth2");
  EXPECT_EQ(cache.Get(KeyFor(1, ResolvedNameCache::kCryptoName))->content_id, "crypto");
}

TEST(ResolvedNameCacheTest, ExpiryIsLookedAtOnLookupAndSaturates) {
  ResolvedNameCache cache;
  cache.Put(KeyFor(1), "c", kNow, ostrel::TimeDelta::FromSeconds(60));
  // An entry is still live at exactly its expiry, and gone one second later.
  EXPECT_TRUE(cache.GetLive(KeyFor(1), kNow + ostrel::TimeDelta::FromSeconds(60)));
  EXPECT_FALSE(cache.GetLive(KeyFor(1), kNow + ostrel::TimeDelta::FromSeconds(61)));
  EXPECT_FALSE(cache.Get(KeyFor(1)));  // removed
  cache.Put(KeyFor(2), "c", kNow, ostrel::TimeDelta::Max());
  EXPECT_TRUE(cache.GetLive(KeyFor(2), kNow + ostrel::TimeDelta::FromSeconds(int64_t{1} << 40)));
  // A negative lifetime puts the expiry before kNow, so the first lookup already misses.
  cache.Put(KeyFor(3), "c", kNow, ostrel::TimeDelta::FromSeconds(-5));
  EXPECT_FALSE(cache.GetLive(KeyFor(3), kNow));
}

}  // namespace
