/*
 * Locates recorded logs in the directory that VELMORA_LOG_REPLAY_TESTDATA names, and writes
 * throwaway ones into a new temporary directory.
 */
#include "velmoradriver/log_replay/test_logs.h"

#include <gtest/gtest.h>

#include "ostrel/base/files/file_util.h"

ostrel::FilePath TestLogPath(std::string_view name) {
  return ostrel::FilePath(VELMORA_LOG_REPLAY_TESTDATA).Append(name);
}

TempLog::TempLog(std::string_view text) {
  EXPECT_TRUE(dir_.CreateUnique());
  path_ = dir_.GetPath().Append("driver.log");
  EXPECT_TRUE(ostrel::WriteFile(path_, text));
}
