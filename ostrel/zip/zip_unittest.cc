#include "ostrel/zip/zip.h"

#include <zip.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace ostrel {
namespace {

constexpr uLong kMadeOnUnix = (3 << 8) | 20;

struct TestEntry {
  std::string name;
  std::string contents;
  uLong unix_mode = 0100644;
  int method = Z_DEFLATED;
};

class UnzipArchiveTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUnique()); }

  FilePath Path(std::string_view name) const { return dir_.GetPath().Append(name); }

  FilePath MakeArchive(const std::vector<TestEntry>& entries) {
    FilePath archive = Path("test.zip");
    zipFile zip = zipOpen64(archive.value().c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const TestEntry& entry : entries) {
      zip_fileinfo info = {};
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
  EXPECT_EQ(Read(out.Append("deep/er/file.bin")), std::string("\0\x01\x02", 3) + std::string(100000, 'z'));
  EXPECT_TRUE(DirectoryExists(out.Append("empty")));
  EXPECT_EQ(Read(out.Append("dot.txt")), "dot");
}

TEST_F(UnzipArchiveTest, ExtractsArchiveAfterAPackageHeader) {
  std::string archive = Read(MakeArchive({{"a.txt", "after header"}}));
  FilePath package = Path("package.hxx");
  ASSERT_TRUE(WriteFile(package, "Hx24" + std::string(60, '\x7f') + archive));
  ASSERT_TRUE(UnzipArchive(package, Path("out")));
  EXPECT_EQ(Read(Path("out/a.txt")), "after header");
}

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

  // A stored entry whose data no longer matches its CRC.
  std::string archive = Read(MakeArchive({{"data.txt", "original contents", 0100644, 0}}));
  archive[archive.find("original")] = 'O';
  FilePath corrupt = Path("corrupt.zip");
  ASSERT_TRUE(WriteFile(corrupt, archive));
  EXPECT_FALSE(UnzipArchive(corrupt, Path("out")));
}

}  // namespace
}  // namespace ostrel
