/*
 * Compares complete, ordered listings of a small real tree. SetUp() builds the tree in one
 * temporary directory and the link's target in another; List() drains an enumerator and strips the
 * root from each path.
 */
#include "ostrel/base/files/file_enumerator.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace ostrel {
namespace {

// Tree: a.txt, .hidden, b.log, sub/, sub/c.txt, sub/deep/, sub/deep/d.txt,
// link -> outside directory (holding e.txt).
class FileEnumeratorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.CreateUnique());
    ASSERT_TRUE(outside_.CreateUnique());
    ASSERT_TRUE(WriteFile(outside_.GetPath().Append("e.txt"), ""));
    const FilePath& root = root_.GetPath();
    // Must create sub along with deep, since files are written into both.
    ASSERT_TRUE(CreateDirectory(root.Append("sub/deep")));
    for (const char* file : {"a.txt", ".hidden", "b.log", "sub/c.txt", "sub/deep/d.txt"}) {
      ASSERT_TRUE(WriteFile(root.Append(file), ""));
    }
    // A walk that followed this link would list link/e.txt and fail the exact comparisons.
    ASSERT_EQ(symlink(outside_.GetPath().value().c_str(), root.Append("link").value().c_str()), 0);
  }

  // Paths relative to the root, in the order listed.
  std::vector<std::string> List(bool recursive, int types, const char* pattern = "*") {
    FileEnumerator enumerator(root_.GetPath(), recursive, types, pattern);
    std::vector<std::string> found;
    for (FilePath path = enumerator.Next(); !path.empty(); path = enumerator.Next()) {
      // The extra 1 skips the separator: with root "/tmp/x", "/tmp/x/sub/c.txt" is cut at 7 and
      // gives "sub/c.txt".
      found.push_back(path.value().substr(root_.GetPath().value().size() + 1));
    }
    return found;
  }

  OwnedTempDir root_;
  OwnedTempDir outside_;
};

TEST_F(FileEnumeratorTest, FlatListingByType) {
  using V = std::vector<std::string>;
  // Names sort by byte value, which puts '.' before the letters. The link appears here although it
  // points to a directory.
  EXPECT_EQ(List(false, FileEnumerator::FILES), (V{".hidden", "a.txt", "b.log", "link"}));
  EXPECT_EQ(List(false, FileEnumerator::DIRECTORIES), (V{"sub"}));
  EXPECT_EQ(List(false, FileEnumerator::FILES | FileEnumerator::DIRECTORIES),
            (V{".hidden", "a.txt", "b.log", "link", "sub"}));
}

TEST_F(FileEnumeratorTest, RecursiveWalkStaysInsideTheTree) {
  using V = std::vector<std::string>;
  // Breadth first: all entries of the root come before those of sub, and these before those of
  // sub/deep.
  EXPECT_EQ(List(true, FileEnumerator::FILES | FileEnumerator::DIRECTORIES),
            (V{".hidden", "a.txt", "b.log", "link", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.txt"}));
}

TEST_F(FileEnumeratorTest, PatternMatchesBaseNamesButRecursionEntersEverything) {
  using V = std::vector<std::string>;
  // Neither sub nor deep matches "*.txt", yet the files inside them are found.
  EXPECT_EQ(List(true, FileEnumerator::FILES, "*.txt"), (V{"a.txt", "sub/c.txt", "sub/deep/d.txt"}));
  // The entries "." and ".." would match this pattern too, but the enumerator skips them before
  // matching.
  EXPECT_EQ(List(false, FileEnumerator::FILES, ".*"), (V{".hidden"}));
  EXPECT_TRUE(List(true, FileEnumerator::DIRECTORIES, "nothing*").empty());
}

TEST(FileEnumeratorMissingRootTest, ListsNothing) {
  FileEnumerator enumerator(FilePath("/nonexistent/for/sure"), true, FileEnumerator::FILES);
  EXPECT_TRUE(enumerator.Next().empty());
  // Calling Next() again after the end stays valid and gives an empty path once more.
  EXPECT_TRUE(enumerator.Next().empty());
}

}  // namespace
}  // namespace ostrel
