/*
 * Runs UnzipArchive on real files in a temporary directory and checks both its result and what is
 * left on disk. Archives are built with minizip's writer, or by a shared helper for the oversized
 * ones; where a test needs damage or a prefix, it reads the bytes back, changes them and writes a
 * second file. Failing cases extract to a directory that does not exist yet, so that its absence
 * afterwards proves that nothing was written or that the cleanup ran.
 */
#include "ostrel/zip/zip.h"

#include <zip.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "tests/support/test_zip_archive.h"

namespace ostrel {
namespace {

// The high byte, 3, marks the archive as made on Unix. Extraction looks at the file type only for
// such hosts, so without it the symbolic link case would pass as an ordinary file.
constexpr uLong kMadeOnUnix = (3 << 8) | 20;

struct TestEntry {
  std::string name;
  std::string contents;
  // The mode includes the file type bits: 0100644 is a regular file, 040755 a directory and
  // 0120777 a symbolic link.
  uLong unix_mode = 0100644;
  int method = Z_DEFLATED;
};

class UnzipArchiveTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUnique()); }

  FilePath Path(std::string_view name) const { return dir_.GetPath().Append(name); }

  // Entries are written in the order given, which is also the extraction order. Each call
  // overwrites "test.zip", so an earlier archive must be used or read before the next is made.
  FilePath MakeArchive(const std::vector<TestEntry>& entries) {
    FilePath archive = Path("test.zip");
    zipFile zip = zipOpen64(archive.value().c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const TestEntry& entry : entries) {
      zip_fileinfo info = {};
      // The mode belongs in the upper 16 bits, where extraction reads it back with external_fa >>
      // 16.
      info.external_fa = entry.unix_mode << 16;
      EXPECT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                                        Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                        nullptr, 0, kMadeOnUnix, 0, 0),
                ZIP_OK);
      EXPECT_EQ(zipWriteInFileInZip(zip, entry.contents.data(), static_cast<unsigned>(entry.contents.size())), ZIP_OK);
      EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    return archive;
  }

  // The name differs from MakeArchive's, so altered bytes never overwrite the archive they came
  // from.
  FilePath WriteArchive(const std::string& bytes) {
    FilePath archive = Path("written.zip");
    EXPECT_TRUE(WriteFile(archive, bytes));
    return archive;
  }

  std::string Read(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(ReadFileToString(path, &contents)) << path;
    return contents;
  }

  OwnedTempDir dir_;
};

TEST_F(UnzipArchiveTest, ExtractsFilesAndDirectories) {
  FilePath archive = MakeArchive({
      {"manifest.json", "{\"name\": \"x\"}"},
      {"stored.txt", "kept as is", 0100644, 0},
      {"deep/er/file.bin", std::string("\0\x01\x02", 3) + std::string(100000, 'z')},
      {"empty/", "", 040755},
      {"./dot.txt", "dot"},
  });
  FilePath out = Path("out/nested");  // created, parents included
  ASSERT_TRUE(UnzipArchive(archive, out));

  EXPECT_EQ(Read(out.Append("manifest.json")), "{\"name\": \"x\"}");
  EXPECT_EQ(Read(out.Append("stored.txt")), "kept as is");
  // The explicit length 3 keeps the leading NUL in the string. At 100003 bytes the file exceeds
  // the 64 KB read buffer, so this also covers an entry that takes more than one read.
  EXPECT_EQ(Read(out.Append("deep/er/file.bin")), std::string("\0\x01\x02", 3) + std::string(100000, 'z'));
  EXPECT_TRUE(DirectoryExists(out.Append("empty")));
  EXPECT_EQ(Read(out.Append("dot.txt")), "dot");
}

TEST_F(UnzipArchiveTest, ExtractsArchiveAfterAPackageHeader) {
  std::string archive = Read(MakeArchive({{"a.txt", "after header"}}));
  FilePath package = Path("package.hxx");
  // The header puts 64 bytes before the archive, so the offsets stored inside it are all 64 too
  // small and the reader has to allow for that.
  ASSERT_TRUE(WriteFile(package, "Hx24" + std::string(60, '\x7f') + archive));
  ASSERT_TRUE(UnzipArchive(package, Path("out")));
  EXPECT_EQ(Read(Path("out/a.txt")), "after header");
}

// "sub/.." would stay inside the directory but is refused as well, because any ".." component is.
// The link is recognised by its mode alone; its contents are the target path.
TEST_F(UnzipArchiveTest, RefusesEntriesThatLeaveTheDirectoryWithoutWritingAnything) {
  std::string absolute = Path("absolute_target").value();
  const TestEntry kBadEntries[] = {
      {"../evil", "escaped"},        {"/tmp/x", "absolute"}, {absolute, "absolute"},
      {"sub/../../evil", "escaped"}, {"sub/..", "parent"},   {"link", "../evil", 0120777},
  };
  for (const TestEntry& bad : kBadEntries) {
    SCOPED_TRACE(bad.name);
    // The good entry comes first: it must not be written either.
    FilePath archive = MakeArchive({{"good.txt", "fine"}, bad});
    FilePath out = Path("out/inner");
    EXPECT_FALSE(UnzipArchive(archive, out));
    EXPECT_FALSE(PathExists(out));
    // From "out/inner", both "../evil" and "sub/../../evil" would end up here.
    EXPECT_FALSE(PathExists(Path("out/evil")));
    EXPECT_FALSE(PathExists(Path("evil")));
    EXPECT_FALSE(PathExists(FilePath(absolute)));
  }
}

TEST_F(UnzipArchiveTest, FailsOnUnreadableOrCorruptArchives) {
  EXPECT_FALSE(UnzipArchive(Path("missing.zip"), Path("out")));

  FilePath not_zip = Path("not.zip");
  ASSERT_TRUE(WriteFile(not_zip, "PK\x03\x04 but nothing more"));
  EXPECT_FALSE(UnzipArchive(not_zip, Path("out")));

  // A stored entry whose data no longer matches its CRC, after one that is
  // sound: neither stays.
  std::string archive = Read(MakeArchive({{"sound/first.txt", "fine"}, {"data.txt", "original contents", 0100644, 0}}));
  // Method 0 stores the data uncompressed, so the text can be found in the archive. Changing one
  // letter keeps every length and offset intact and leaves only the CRC wrong.
  archive[archive.find("original")] = 'O';
  std::string error;
  EXPECT_FALSE(UnzipArchive(WriteArchive(archive), Path("out/inner"), &error));
  EXPECT_EQ(error, "the data of entry 'data.txt' is damaged");
  EXPECT_FALSE(PathExists(Path("out")));
}

// The first archive declares 513 MB in one entry. The second declares 5 * 128 = 640 MB: four
// entries reach exactly 512 MB, which is still allowed, and the fifth goes past it. The third
// declares 1 MB per entry but holds 8; minizip stops at the declared size, so the failure is
// reported as damaged data and not as excess length.
TEST_F(UnzipArchiveTest, RefusesZipBombsAndLeavesNothing) {
  constexpr uint64_t kMegabyte = 1 << 20;
  const struct {
    const char* name;
    std::string archive;
    const char* error;
  } cases[] = {
      {"one entry past the bound", MakeZipBomb(1, 513, 513 * kMegabyte),
       "the archive unpacks to more than 536870912 bytes"},
      {"entries past the bound together", MakeZipBomb(5, 128, 128 * kMegabyte),
       "the archive unpacks to more than 536870912 bytes"},
      {"an entry that declares less than it holds", MakeZipBomb(2, 8, kMegabyte), "the data of entry '0' is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.archive.size(), 1000 * 1000u);
    FilePath kept = Path("kept");
    // The directory remains from the previous case, so creating it again has to succeed.
    ASSERT_TRUE(CreateDirectory(kept));
    std::string error;
    EXPECT_FALSE(UnzipArchive(WriteArchive(c.archive), kept.Append("out"), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(PathExists(kept.Append("out")));
    EXPECT_TRUE(DirectoryExists(kept));  // it was there before
  }
}

// A high compression ratio alone is no reason to refuse: two entries of 3 MB declare 6 MB in all,
// far below the bound.
TEST_F(UnzipArchiveTest, ExtractsAHighlyCompressedArchiveWithinTheBound) {
  FilePath out = Path("out");
  ASSERT_TRUE(UnzipArchive(WriteArchive(MakeZipBomb(2, 3, 3 << 20)), out));
  for (const char* name : {"0", "1"}) {
    EXPECT_EQ(Read(out.Append(name)), std::string(3 << 20, '\0')) << name;
  }
}

}  // namespace
}  // namespace ostrel
