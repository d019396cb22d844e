/*
 * Checks that leaving the scope removes the directory and the file in it.
 */
#include "velmoradriver/temp_dir_with_retry.h"

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"

namespace {

TEST(TempDirWithRetryTest, DeletesItsDirectoryWithEverythingInIt) {
  ostrel::FilePath path;
  {
    TempDirWithRetry temp_dir;
    ASSERT_TRUE(temp_dir.CreateUnique());
    // Kept outside the scope because temp_dir is destroyed before the check.
    path = temp_dir.GetPath();
    ASSERT_TRUE(ostrel::WriteFile(path.AppendASCII("file"), "data"));
  }
  EXPECT_FALSE(ostrel::PathExists(path));
}

}  // namespace
