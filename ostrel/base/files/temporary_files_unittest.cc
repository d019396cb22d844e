/*
 * Tests of temporary names and of the files and directories made with them. The fixture creates
 * its private directory under the original TMPDIR and only then points the variable at it, so what
 * the tests create lands inside and is deleted with it. Names are matched against patterns, since
 * their last six characters differ from run to run.
 */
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

// The dots are escaped to match literally. MatchesRegex has to match the whole name, so extra
// characters before or after it fail.
constexpr char kHiddenName[] = "\\.Velmora\\.[A-Za-z0-9]{6}";

// Points TMPDIR at a private directory and restores the variable afterwards.
class TemporaryFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // records that TMPDIR was not set at all, which TearDown restores by unsetting it.
    if (const char* old = getenv("TMPDIR")) old_tmpdir_ = old;
    ASSERT_TRUE(tmpdir_.CreateUnique());
    setenv("TMPDIR", tmpdir_.GetPath().value().c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  std::optional<std::string> old_tmpdir_;
  OwnedTempDir tmpdir_;
};

TEST_F(TemporaryFilesTest, TempDirComesFromTmpdir) {
  FilePath dir;
  ASSERT_TRUE(GetTempDir(&dir));
  EXPECT_EQ(dir, tmpdir_.GetPath());
  // An empty value and a missing variable lead to the same fallback; TearDown undoes both changes.
  setenv("TMPDIR", "", 1);
  ASSERT_TRUE(GetTempDir(&dir));
  EXPECT_EQ(dir.value(), "/tmp");
  unsetenv("TMPDIR");
  ASSERT_TRUE(GetTempDir(&dir));
  EXPECT_EQ(dir.value(), "/tmp");
}

TEST_F(TemporaryFilesTest, UniqueDirectoriesAreHiddenNewAndInTmpdir) {
  EXPECT_EQ(BuildTemporaryName("*").value(), ".Velmora.*");
  EXPECT_EQ(BuildTemporaryName("XXXXXX").value(), ".Velmora.XXXXXX");

  OwnedTempDir first, second;
  ASSERT_TRUE(first.CreateUnique());
  ASSERT_TRUE(second.CreateUnique());
  EXPECT_NE(first.GetPath(), second.GetPath());
  for (const OwnedTempDir* dir : {&first, &second}) {
    EXPECT_EQ(dir->GetPath().DirName(), tmpdir_.GetPath());
    EXPECT_THAT(dir->GetPath().BaseName().value(), MatchesRegex(kHiddenName));
    EXPECT_TRUE(DirectoryExists(dir->GetPath()));
  }

  FilePath unique;
  ASSERT_TRUE(CreateUniqueDirInDir(first.GetPath(), &unique));
  EXPECT_EQ(unique.DirName(), first.GetPath());
  EXPECT_THAT(unique.BaseName().value(), MatchesRegex(kHiddenName));
}

TEST_F(TemporaryFilesTest, ThePrefixOfAUniqueDirectoryIsNeverInItsName) {
  FilePath dir;
  ASSERT_TRUE(MakeUniqueTempDir("upload", &dir));
  EXPECT_THAT(dir.BaseName().value(), MatchesRegex(kHiddenName));
}

TEST_F(TemporaryFilesTest, PrefixedDirectoriesCarryOnlyThePrefix) {
  FilePath dir;
  ASSERT_TRUE(MakeTempDirWithPrefix(tmpdir_.GetPath(), "upload", &dir));
  EXPECT_EQ(dir.DirName(), tmpdir_.GetPath());
  EXPECT_THAT(dir.BaseName().value(), MatchesRegex("upload[A-Za-z0-9]{6}"));
}

TEST_F(TemporaryFilesTest, TemporaryFilesAreHiddenAndOpen) {
  FilePath path;
  ScopedFd fd = CreateAndOpenFdForTemporaryFileInDir(tmpdir_.GetPath(), &path);
  ASSERT_TRUE(fd.is_valid());
  EXPECT_EQ(path.DirName(), tmpdir_.GetPath());
  EXPECT_THAT(path.BaseName().value(), MatchesRegex(kHiddenName));
  ASSERT_EQ(write(fd.get(), "abc", 3), 3);
  std::string contents;
  // Reading by name while fd is still open shows that path names the very file behind the
  // descriptor.
  ASSERT_TRUE(ReadFileToString(path, &contents));
  EXPECT_EQ(contents, "abc");

  FilePath closed;
  ASSERT_TRUE(CreateTemporaryFileInDir(tmpdir_.GetPath(), &closed));
  EXPECT_NE(closed, path);
  ASSERT_TRUE(ReadFileToString(closed, &contents));
  EXPECT_EQ(contents, "");
}

TEST_F(TemporaryFilesTest, MissingBaseDirectoryFails) {
  FilePath missing = tmpdir_.GetPath().Append("missing");
  FilePath out;
  EXPECT_FALSE(CreateTemporaryDirInDirImpl(missing, "pXXXXXX", &out));
  EXPECT_FALSE(MakeTempDirWithPrefix(missing, "p", &out));
  EXPECT_FALSE(CreateUniqueDirInDir(missing, &out));
  EXPECT_FALSE(CreateTemporaryFileInDir(missing, &out));
  // The four calls above leave their output alone on failure; the next one does not, as it stores
  // its template there before it tries.
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(CreateAndOpenFdForTemporaryFileInDir(missing, &out).is_valid());
  // TMPDIR is read again on each call, so changing it here is enough to send CreateUnique to a
  // missing directory.
  setenv("TMPDIR", missing.value().c_str(), 1);
  OwnedTempDir dir;
  EXPECT_FALSE(dir.CreateUnique());
}

}  // namespace
}  // namespace ostrel
