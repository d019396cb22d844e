#include "ostrel/base/files/temporary_files.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace ostrel {
namespace {

using testing::MatchesRegex;

// Points TMPDIR at a private directory and restores the variable and the
// default naming afterwards.
class TemporaryFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = getenv("TMPDIR")) old_tmpdir_ = old;
    ASSERT_TRUE(tmpdir_.CreateUnique());
    setenv("TMPDIR", tmpdir_.GetPath().value().c_str(), 1);
  }
  void TearDown() override {
    SetTemporaryNameBuilder(nullptr);
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  static void UseMakersNames() {
    SetTemporaryNameBuilder([](std::string_view id) { return FilePath(".Maker." + std::string(id)); });
  }

  std::optional<std::string> old_tmpdir_;
  OwnedTempDir tmpdir_;
};

TEST_F(TemporaryFilesTest, TempDirComesFromTmpdir) {
  FilePath dir;
  ASSERT_TRUE(GetTempDir(&dir));
  EXPECT_EQ(dir, tmpdir_.GetPath());
  setenv("TMPDIR", "", 1);
  ASSERT_TRUE(GetTempDir(&dir));
  EXPECT_EQ(dir.value(), "/tmp");
  unsetenv("TMPDIR");
  ASSERT_TRUE(GetTempDir(&dir));
  EXPECT_EQ(dir.value(), "/tmp");
}

TEST_F(TemporaryFilesTest, DefaultNamesArePlainTemplates) {
  EXPECT_EQ(BuildTemporaryName("XXXXXX").value(), "XXXXXX");
  FilePath dir;
  ASSERT_TRUE(CreateNewTempDirectory("ignored", &dir));
  EXPECT_EQ(dir.DirName(), tmpdir_.GetPath());
  EXPECT_THAT(dir.BaseName().value(), MatchesRegex("[A-Za-z0-9]{6}"));
  EXPECT_TRUE(DirectoryExists(dir));
}

TEST_F(TemporaryFilesTest, InstalledBuilderNamesDirectoriesAndFiles) {
  UseMakersNames();
  EXPECT_EQ(BuildTemporaryName("*").value(), ".Maker.*");

  FilePath first, second;
  ASSERT_TRUE(CreateNewTempDirectory("prefix", &first));
  ASSERT_TRUE(CreateNewTempDirectory("prefix", &second));
  EXPECT_NE(first, second);
  for (const FilePath& dir : {first, second}) {
    EXPECT_EQ(dir.DirName(), tmpdir_.GetPath());
    EXPECT_THAT(dir.BaseName().value(), MatchesRegex("\\.Maker\\.[A-Za-z0-9]{6}"));
  }

  FilePath file;
  ASSERT_TRUE(CreateTemporaryFileInDir(first, &file));
  EXPECT_EQ(file.DirName(), first);
  EXPECT_THAT(file.BaseName().value(), MatchesRegex("\\.Maker\\.[A-Za-z0-9]{6}"));
  std::string contents = "not empty";
  ASSERT_TRUE(ReadFileToString(file, &contents));
  EXPECT_EQ(contents, "");

  FilePath unique;
  ASSERT_TRUE(CreateUniqueDirInDir(first, &unique));
  EXPECT_THAT(unique.BaseName().value(), MatchesRegex("\\.Maker\\.[A-Za-z0-9]{6}"));
}

TEST_F(TemporaryFilesTest, PrefixedDirectoriesIgnoreTheBuilder) {
  UseMakersNames();
  FilePath dir;
  ASSERT_TRUE(CreateTemporaryDirInDir(tmpdir_.GetPath(), "upload", &dir));
  EXPECT_EQ(dir.DirName(), tmpdir_.GetPath());
  EXPECT_THAT(dir.BaseName().value(), MatchesRegex("upload[A-Za-z0-9]{6}"));
}

TEST_F(TemporaryFilesTest, MissingBaseDirectoryFails) {
  FilePath missing = tmpdir_.GetPath().Append("missing");
  FilePath out;
  EXPECT_FALSE(CreateTemporaryDirInDir(missing, "p", &out));
  EXPECT_FALSE(CreateUniqueDirInDir(missing, &out));
  EXPECT_FALSE(CreateTemporaryFileInDir(missing, &out));
  EXPECT_TRUE(out.empty());
  setenv("TMPDIR", missing.value().c_str(), 1);
  EXPECT_FALSE(CreateNewTempDirectory("", &out));
}

}  // namespace
}  // namespace ostrel
