#ifndef VELMORADRIVER_LOG_REPLAY_TEST_LOGS_H_
#define VELMORADRIVER_LOG_REPLAY_TEST_LOGS_H_

#include <string_view>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/owned_temp_dir.h"

// A recorded driver log from the testdata directory.
ostrel::FilePath TestLogPath(std::string_view name);

// A driver log written for one test, deleted with it.
class TempLog {
 public:
  explicit TempLog(std::string_view text);
  const ostrel::FilePath& path() const { return path_; }

 private:
  ostrel::OwnedTempDir dir_;
  ostrel::FilePath path_;
};

#endif  // VELMORADRIVER_LOG_REPLAY_TEST_LOGS_H_
