/*
 * Tests of the file functions against a real file system. The fixture gives each test its own
 * temporary directory, which is deleted with its contents when the fixture is destroyed, so tests
 * share no files and clean up after a failure too. Preparing steps mostly use ASSERT and end the
 * test when they fail, while the outcomes under test mostly use EXPECT.
 */
#include "ostrel/base/files/file_util.h"

#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace ostrel {
namespace {

class FileUtilTest : public testing::Test {
 protected:
  // A fatal failure here skips the test body, which would otherwise append names to an empty path
  // and write into the working directory.
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUnique()); }
  FilePath Path(const char* name) const { return temp_dir_.GetPath().Append(name); }
  std::string Read(const FilePath& path) const {
    std::string contents;
    EXPECT_TRUE(ReadFileToString(path, &contents)) << path;
    return contents;
  }

  OwnedTempDir temp_dir_;
};

TEST_F(FileUtilTest, WriteReadRoundTripKeepsEveryByte) {
  // The length is given because the data holds a NUL, at which a string built from the bare
  // literal would end: 5 bytes up to the newline, the NUL, 6 letters and 0xff make 13.
  const std::string data("line\n\0binary\xff", 13);
  ASSERT_TRUE(WriteFile(Path("f"), data));
  EXPECT_EQ(Read(Path("f")), data);

  ASSERT_TRUE(WriteFile(Path("f"), "short"));  // truncates
  EXPECT_EQ(Read(Path("f")), "short");
  ASSERT_TRUE(WriteFile(Path("empty"), ""));
  EXPECT_EQ(Read(Path("empty")), "");

  EXPECT_TRUE(ReadFileToString(Path("f"), nullptr));
  std::string untouched = "old";
  // Only the result is checked here; ReadFileToString clears the string even when the file is
  // missing.
  EXPECT_FALSE(ReadFileToString(Path("missing"), &untouched));
  EXPECT_FALSE(WriteFile(Path("no/such/dir/f"), "x"));
}

TEST_F(FileUtilTest, ReadFileToStringStopsAtMaxSize) {
  ASSERT_TRUE(WriteFile(Path("f"), "0123456789"));
  std::string contents;
  // A limit equal to the file's length succeeds; it takes one byte beyond the limit to fail.
  EXPECT_TRUE(ReadFileToString(Path("f"), &contents, 10));
  EXPECT_EQ(contents, "0123456789");
  EXPECT_FALSE(ReadFileToString(Path("f"), &contents, 4));
  EXPECT_EQ(contents, "0123");
  EXPECT_FALSE(ReadFileToString(Path("f"), &contents, 0));
  EXPECT_EQ(contents, "");
}

TEST_F(FileUtilTest, ReadFileToStringFailsOnDirectory) {
  std::string contents;
  // On Linux a directory can be opened read-only; it is the read() that fails, with EISDIR.
  EXPECT_FALSE(ReadFileToString(temp_dir_.GetPath(), &contents));
}

TEST_F(FileUtilTest, AppendToFileNeedsAnExistingFile) {
  EXPECT_FALSE(AppendToFile(Path("f"), "x"));
  ASSERT_TRUE(WriteFile(Path("f"), "ab"));
  ASSERT_TRUE(AppendToFile(Path("f"), "cd"));
  EXPECT_EQ(Read(Path("f")), "abcd");
}

TEST_F(FileUtilTest, CreateDirectoryMakesParentsAndRefusesAFile) {
  FilePath nested = Path("a").Append("b").Append("c");
  EXPECT_TRUE(CreateDirectory(nested));
  EXPECT_TRUE(DirectoryExists(nested));
  EXPECT_TRUE(CreateDirectory(nested));  // already there

  ASSERT_TRUE(WriteFile(Path("file"), "x"));
  std::error_code error;
  EXPECT_FALSE(CreateDirectoryAndGetError(Path("file"), &error));
  EXPECT_TRUE(error);
  // Here a parent, not the last component, is the file, so nothing can be created below it.
  EXPECT_FALSE(CreateDirectoryAndGetError(Path("file").Append("sub"), &error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(CreateDirectoryAndGetError(FilePath(), &error));
  EXPECT_TRUE(error);
}

TEST_F(FileUtilTest, ExistenceFollowsLinks) {
  ASSERT_TRUE(WriteFile(Path("f"), "x"));
  // symlink() does not need its target to exist. stat follows the link to nothing, so PathExists
  // reports false although the link itself is on disk.
  ASSERT_EQ(symlink("nowhere", Path("dangling").value().c_str()), 0);
  EXPECT_TRUE(PathExists(Path("f")));
  EXPECT_FALSE(DirectoryExists(Path("f")));
  EXPECT_TRUE(DirectoryExists(temp_dir_.GetPath()));
  EXPECT_FALSE(PathExists(Path("dangling")));
  EXPECT_FALSE(PathExists(FilePath()));
}

TEST_F(FileUtilTest, DeletePathRecursivelyNeverLeavesTheTree) {
  // A second directory outside the tree is what the links lead to: a deletion that followed either
  // of them would destroy "precious".
  OwnedTempDir outside;
  ASSERT_TRUE(outside.CreateUnique());
  FilePath outside_file = outside.GetPath().Append("keep");
  ASSERT_TRUE(WriteFile(outside_file, "precious"));

  FilePath tree = Path("tree");
  ASSERT_TRUE(CreateDirectory(tree.Append("sub").Append("deeper")));
  ASSERT_TRUE(WriteFile(tree.Append("sub").Append("deeper").Append("f"), "x"));
  // The listing may skip only "." and ".."; a hidden file left behind would make the final rmdir
  // fail.
  ASSERT_TRUE(WriteFile(tree.Append(".hidden"), "x"));
  ASSERT_EQ(symlink(outside.GetPath().value().c_str(), tree.Append("sub").Append("link_to_dir").value().c_str()), 0);
  ASSERT_EQ(symlink(outside_file.value().c_str(), tree.Append("link_to_file").value().c_str()), 0);

  EXPECT_TRUE(DeletePathRecursively(tree));
  EXPECT_FALSE(PathExists(tree));
  EXPECT_EQ(Read(outside_file), "precious");
  EXPECT_TRUE(DeletePathRecursively(tree));  // nothing left to delete
}

TEST_F(FileUtilTest, DeletePathRecursivelyOfALinkRemovesOnlyTheLink) {
  ASSERT_TRUE(CreateDirectory(Path("target")));
  ASSERT_TRUE(WriteFile(Path("target").Append("f"), "x"));
  ASSERT_EQ(symlink(Path("target").value().c_str(), Path("link").value().c_str()), 0);
  EXPECT_TRUE(DeletePathRecursively(Path("link")));
  EXPECT_TRUE(PathExists(Path("target").Append("f")));
}

TEST_F(FileUtilTest, DeleteFileLeavesNonEmptyDirectories) {
  ASSERT_TRUE(WriteFile(Path("f"), "x"));
  EXPECT_TRUE(DeleteFile(Path("f")));
  EXPECT_FALSE(PathExists(Path("f")));
  EXPECT_TRUE(DeleteFile(Path("f")));

  ASSERT_TRUE(CreateDirectory(Path("d")));
  ASSERT_TRUE(WriteFile(Path("d").Append("g"), "x"));
  // rmdir refuses a directory that has entries; once "g" is gone the same call succeeds.
  EXPECT_FALSE(DeleteFile(Path("d")));
  ASSERT_TRUE(DeleteFile(Path("d").Append("g")));
  EXPECT_TRUE(DeleteFile(Path("d")));
}

TEST_F(FileUtilTest, CopyAndMove) {
  ASSERT_TRUE(CreateDirectory(Path("src").Append("sub")));
  ASSERT_TRUE(WriteFile(Path("src").Append("a"), "A"));
  ASSERT_TRUE(WriteFile(Path("src").Append("sub").Append("b"), "B"));

  ASSERT_TRUE(CopyDirectory(Path("src"), Path("copy")));
  EXPECT_EQ(Read(Path("copy").Append("a")), "A");
  EXPECT_EQ(Read(Path("copy").Append("sub").Append("b")), "B");
  EXPECT_FALSE(CopyDirectory(Path("missing"), Path("copy2")));

  ASSERT_TRUE(WriteFile(Path("other"), "old"));
  ASSERT_TRUE(CopyFile(Path("src").Append("a"), Path("other")));
  EXPECT_EQ(Read(Path("other")), "A");
  EXPECT_FALSE(CopyFile(Path("missing"), Path("x")));

  // Both paths lie in the same temporary directory, so a plain rename does the work and the
  // copying fallback is not exercised.
  ASSERT_TRUE(Move(Path("src"), Path("moved")));
  EXPECT_FALSE(PathExists(Path("src")));
  EXPECT_EQ(Read(Path("moved").Append("sub").Append("b")), "B");
  EXPECT_FALSE(Move(Path("missing"), Path("x")));
}

TEST_F(FileUtilTest, SizePermissionsAndAbsolutePaths) {
  ASSERT_TRUE(WriteFile(Path("f"), "12345"));
  int64_t size = 0;
  ASSERT_TRUE(GetFileSize(Path("f"), &size));
  EXPECT_EQ(size, 5);
  EXPECT_FALSE(GetFileSize(Path("missing"), &size));

  ASSERT_TRUE(SetPosixFilePermissions(Path("f"), 0640));
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(Path("f"), &mode));
  EXPECT_EQ(mode, 0640);
  EXPECT_FALSE(SetPosixFilePermissions(Path("missing"), 0600));

  FilePath canonical = MakeAbsoluteFilePath(temp_dir_.GetPath());
  ASSERT_FALSE(canonical.empty());
  // The path leaves the directory through ".." and enters it again by name, so it equals the
  // expected one only after resolving. Comparing with canonical instead of GetPath() keeps the
  // test right when the temporary directory itself lies behind a link.
  EXPECT_EQ(MakeAbsoluteFilePath(Path("f").DirName().Append("..").Append(temp_dir_.GetPath().BaseName()).Append("f")),
            canonical.Append("f"));
  EXPECT_TRUE(MakeAbsoluteFilePath(Path("missing")).empty());
}

}  // namespace
}  // namespace ostrel
