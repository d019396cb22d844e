/*
 * Checks the search order of the browser finder against real files in a temporary directory tree.
 * The fixture's helpers create directories and small scripts on demand, and the tests pass the
 * resulting paths to FindBrowserIn, so neither the machine's PATH nor its installed browsers
 * affect the outcome.
 */
#include "velmoradriver/browser_finder.h"

#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace {

using ostrel::FilePath;

// A tree of directories under one temporary root, with programs placed in it.
class BrowserFinderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root_.CreateUnique()); }

  // Creates the directory as well as naming it, and is called repeatedly for the same name, so it
  // relies on CreateDirectory succeeding for a directory that exists.
  FilePath Dir(const std::string& name) {
    FilePath dir = root_.GetPath().Append(name);
    EXPECT_TRUE(ostrel::CreateDirectory(dir));
    return dir;
  }
  // The mode is set after the file is written. The default 0755 makes the program executable, and
  // a test passes 0644 to get one that must be passed over.
  FilePath Place(const std::string& dir, const std::string& program, int mode = 0755) {
    FilePath path = Dir(dir).Append(program);
    EXPECT_TRUE(ostrel::WriteFile(path, "#!/bin/sh\n"));
    EXPECT_TRUE(ostrel::SetPosixFilePermissions(path, mode));
    return path;
  }
  // Joins the directories as PATH does: {"a", "b"} becomes "<root>/a:<root>/b", with no colon
  // before the first. Directories named here but not yet present are created empty.
  std::string PathOf(std::initializer_list<std::string> dirs) {
    std::string path;
    for (const std::string& dir : dirs) path += (path.empty() ? "" : ":") + Dir(dir).value();
    return path;
  }

  ostrel::OwnedTempDir root_;
};

TEST_F(BrowserFinderTest, EditionsInOrder) {
  std::vector<std::string> names;
  for (const FilePath& name : GetBrowserProgramNames()) names.push_back(name.value());
  EXPECT_EQ(names, (std::vector<std::string>{"velmora", "velmora-preview", "velmora-nightly", "velmora-labs"}));
}

TEST_F(BrowserFinderTest, TheDriversDirectoryIsSearchedFirstForEveryEdition) {
  const FilePath beside = Place("driver", "velmora-preview");
  // "velmora" ranks above "velmora-preview", yet must lose here because it is only on PATH.
  Place("bin", "velmora");
  FilePath found;
  ASSERT_TRUE(FindBrowserIn(Dir("driver"), PathOf({"bin"}), &found));
  EXPECT_EQ(found, beside);
}

TEST_F(BrowserFinderTest, EditionsAreTriedBeforeLocations) {
  Place("first", "velmora-labs");
  const FilePath stable = Place("second", "velmora");
  FilePath found;
  // The driver's directory is created empty, which forces the search on to PATH, where "velmora"
  // in the later directory must beat "velmora-labs" in the earlier one.
  ASSERT_TRUE(FindBrowserIn(Dir("driver"), PathOf({"first", "second"}), &found));
  EXPECT_EQ(found, stable);
}

TEST_F(BrowserFinderTest, PathEntriesInOrderWithEmptyOnesSkipped) {
  Place("a", "velmora");
  const FilePath with_blank = Place("with blank", "velmora-nightly");
  FilePath found;
  // An empty entry must not become the current directory.
  ASSERT_TRUE(FindBrowserIn(std::nullopt, "::" + Dir("with blank").value() + "::", &found));
  EXPECT_EQ(found, with_blank);
  ASSERT_TRUE(FindBrowserIn(std::nullopt, PathOf({"a", "with blank"}), &found));
  EXPECT_EQ(found, root_.GetPath().Append("a").Append("velmora"));
}

TEST_F(BrowserFinderTest, OnlyExecutableRegularFilesAreFound) {
  Place("text", "velmora", 0644);
  ASSERT_TRUE(ostrel::CreateDirectory(Dir("dirs").Append("velmora")));
  const FilePath real = Place("real", "velmora-labs");
  FilePath found;
  // The file with mode 0644 is met both beside the driver and on PATH, and "dirs/velmora" is a
  // directory. Neither may end the search, which must reach the last edition in the last
  // directory.
  ASSERT_TRUE(FindBrowserIn(Dir("text"), PathOf({"dirs", "text", "real"}), &found));
  EXPECT_EQ(found, real);
}

TEST_F(BrowserFinderTest, NothingAnywhere) {
  FilePath found;
  EXPECT_FALSE(FindBrowserIn(Dir("driver"), PathOf({"empty"}), &found));
  EXPECT_FALSE(FindBrowserIn(std::nullopt, "", &found));
  // One path object serves both failed searches, so this also shows that neither wrote to it.
  EXPECT_TRUE(found.empty());
}

}  // namespace
