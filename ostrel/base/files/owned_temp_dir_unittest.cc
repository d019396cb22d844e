/*
 * Checks who deletes a directory, and when, as ownership passes between OwnedTempDir holders.
 * Inner scopes end a holder's life early, so that the disk can be examined after its destructor
 * has run, using a path kept outside the scope.
 */
#include "ostrel/base/files/owned_temp_dir.h"

#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"

namespace ostrel {
namespace {

TEST(OwnedTempDirTest, DeletesItsTreeWhenDestroyed) {
  FilePath path;
  {
    OwnedTempDir dir;
    ASSERT_TRUE(dir.CreateUnique());
    path = dir.GetPath();
    EXPECT_TRUE(dir.IsValid());
    ASSERT_TRUE(WriteFile(path.Append("f"), "x"));
    EXPECT_FALSE(dir.CreateUnique());  // already holds one
    EXPECT_EQ(dir.GetPath(), path);
  }
  EXPECT_FALSE(PathExists(path));
}

TEST(OwnedTempDirTest, TakeKeepsTheDirectory) {
  FilePath path;
  {
    OwnedTempDir dir;
    ASSERT_TRUE(dir.CreateUnique());
    path = dir.Take();
    EXPECT_TRUE(dir.GetPath().empty());
    EXPECT_FALSE(dir.IsValid());
  }
  EXPECT_TRUE(DirectoryExists(path));
  // After Take no holder is in charge of the directory, so a second one adopts it and cleans up.
  OwnedTempDir cleanup;
  ASSERT_TRUE(cleanup.Set(path));
  EXPECT_TRUE(cleanup.Delete());
  EXPECT_FALSE(PathExists(path));
  EXPECT_FALSE(cleanup.Delete());  // holds nothing any more
}

TEST(OwnedTempDirTest, SetCreatesAndAdopts) {
  OwnedTempDir base;
  ASSERT_TRUE(base.CreateUnique());
  // Set has to create both "made" and "here" but adopts only the full path, so "made" stays until
  // base is deleted.
  FilePath adopted = base.GetPath().Append("made").Append("here");
  {
    OwnedTempDir dir;
    ASSERT_TRUE(dir.Set(adopted));
    EXPECT_TRUE(DirectoryExists(adopted));
    EXPECT_FALSE(dir.Set(base.GetPath().Append("second")));
  }
  EXPECT_FALSE(PathExists(adopted));
}

TEST(OwnedTempDirTest, UniqueUnderPathAndMoves) {
  // Declared first and so destroyed last, after the holders of directories inside it.
  OwnedTempDir base;
  ASSERT_TRUE(base.CreateUnique());
  OwnedTempDir first;
  ASSERT_TRUE(first.CreateUniqueUnderPath(base.GetPath()));
  EXPECT_EQ(first.GetPath().DirName(), base.GetPath());
  FilePath path = first.GetPath();

  OwnedTempDir second(std::move(first));
  EXPECT_TRUE(first.GetPath().empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(second.GetPath(), path);

  OwnedTempDir third;
  ASSERT_TRUE(third.CreateUniqueUnderPath(base.GetPath()));
  FilePath replaced = third.GetPath();
  third = std::move(second);
  // Move assignment deletes the directory that third held before it takes over the other.
  EXPECT_FALSE(PathExists(replaced));
  EXPECT_EQ(third.GetPath(), path);
  EXPECT_TRUE(third.IsValid());

  OwnedTempDir in_missing_base;
  EXPECT_FALSE(in_missing_base.CreateUniqueUnderPath(base.GetPath().Append("missing")));
}

}  // namespace
}  // namespace ostrel
