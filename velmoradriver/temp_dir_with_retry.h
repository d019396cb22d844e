#ifndef VELMORADRIVER_TEMP_DIR_WITH_RETRY_H_
#define VELMORADRIVER_TEMP_DIR_WITH_RETRY_H_

#include "ostrel/base/files/owned_temp_dir.h"

// A temporary directory whose deletion is retried for about a second, since a
// browser that has just exited may still hold files in it.
class TempDirWithRetry : public ostrel::OwnedTempDir {
 public:
  TempDirWithRetry() = default;
  TempDirWithRetry(TempDirWithRetry&&) = default;
  TempDirWithRetry& operator=(TempDirWithRetry&&) = default;
  ~TempDirWithRetry();
};

#endif  // VELMORADRIVER_TEMP_DIR_WITH_RETRY_H_
