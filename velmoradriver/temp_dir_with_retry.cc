/*
 * Retries a failed directory deletion in the destructor, which blocks the destroying thread
 * meanwhile.
 */
#include "velmoradriver/temp_dir_with_retry.h"

#include "ostrel/base/threading/platform_thread.h"

namespace {

constexpr int kTempDirDeleteRetries = 100;
constexpr ostrel::TimeDelta kTempDirDeleteRetryInterval = ostrel::TimeDelta::FromMilliseconds(10);

}  // namespace

TempDirWithRetry::~TempDirWithRetry() {
  if (!IsValid() || Delete()) return;
  // At most 100 sleeps of 10 ms, about 1 s, then it gives up silently.
  for (int attempt = 0; attempt < kTempDirDeleteRetries; ++attempt) {
    ostrel::PlatformThread::Sleep(kTempDirDeleteRetryInterval);
    if (Delete()) return;
  }
}
