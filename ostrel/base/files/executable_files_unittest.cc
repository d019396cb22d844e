/*
 * Checks both functions against real files: the running test binary and a temporary directory with
 * one entry per case.
 */
#include "ostrel/base/files/executable_files.h"

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace ostrel {
namespace {

TEST(ExecutableFilesTest, RunningExecutableDirHoldsThisTest) {
  FilePath dir;
  ASSERT_TRUE(GetRunningExecutableDir(&dir));
  // Depends on the test binary being named ostrel_files_unittests; renaming the build target
  // breaks this check.
  EXPECT_TRUE(IsExecutableFile(dir.Append("ostrel_files_unittests")));
}

TEST(ExecutableFilesTest, OnlyExecutableRegularFilesCount) {
  OwnedTempDir dir;
  ASSERT_TRUE(dir.CreateUnique());
  const FilePath program = dir.GetPath().Append("program");
  const FilePath text = dir.GetPath().Append("text");
  const FilePath directory = dir.GetPath().Append("directory");
  ASSERT_TRUE(WriteFile(program, "#!/bin/sh\n"));
  ASSERT_TRUE(SetPosixFilePermissions(program, 0700));
  ASSERT_TRUE(WriteFile(text, "x"));
  // Mode 0600 gives nobody the x bit, so on Linux X_OK fails even when the test runs as root.
  ASSERT_TRUE(SetPosixFilePermissions(text, 0600));
  ASSERT_TRUE(CreateDirectory(directory));  // directories carry the x bit

  EXPECT_TRUE(IsExecutableFile(program));
  EXPECT_FALSE(IsExecutableFile(text));
  EXPECT_FALSE(IsExecutableFile(directory));
  EXPECT_FALSE(IsExecutableFile(dir.GetPath().Append("missing")));
}

}  // namespace
}  // namespace ostrel
