/*
 * Runs UnzipSingleFile over whole ZIP archives and over single local file records cut from them.
 * The fixture has minizip write an archive to disk, reads it back as a string and, for the record
 * tests, slices or patches bytes at fixed header offsets before handing the string over.
 * Extraction goes to a directory one level below the temporary one, so a test can see both what
 * arrived and what landed outside. Bad records are told apart by the message text, which carries
 * the errors of both attempts.
 */
#include "velmoradriver/unzip.h"

#include <zip.h>

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace {

// Archives made with minizip, independently of the code under test.
class UnzipSingleFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUnique());
    // Extraction gets a level of its own: made.zip stays out of it, and an entry such as
    // ../escaped.txt would land in dir_, where a test can look for it.
    target_ = dir_.GetPath().AppendASCII("target");
    ASSERT_TRUE(ostrel::CreateDirectory(target_));
  }

  // Stored entries, so that a local record's data is the contents.
  std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    const ostrel::FilePath path = dir_.GetPath().AppendASCII("made.zip");
    // Creating truncates, so each call replaces the made.zip of the call before. Callers work on
    // the returned bytes, not on the file.
    zipFile zip = zipOpen(path.value().c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, contents] : entries) {
      zip_fileinfo info = {};
      EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
      EXPECT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
      EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    std::string archive;
    EXPECT_TRUE(ostrel::ReadFileToString(path, &archive));
    return archive;
  }

  // The first local file record of an archive, without what follows it.
  std::string MakeBareRecord(const std::string& name, const std::string& contents) {
    const std::string archive = MakeArchive({{name, contents}});
    // The fixed header is 30 bytes, with the compressed size at 18, the name length at 26 and the
    // extra field length at 28. For a.txt holding alpha that makes 30 + 5 + 0 + 5 = 40.
    const size_t record_size = 30 + ReadUint16(archive, 26) + ReadUint16(archive, 28) + ReadUint32(archive, 18);
    return archive.substr(0, record_size);
  }

  // The same record with its sizes and CRC moved into a data descriptor.
  static std::string WithDataDescriptor(std::string record) {
    const std::string crc_and_sizes = record.substr(14, 12);
    // Bit 3 of the flags announces a descriptor after the data.
    record[6] = static_cast<char>(record[6] | 0x08);
    // Only the compressed size becomes zero; the CRC and the uncompressed size also stay in the
    // header. The descriptor adds 4 + 12 bytes, so the 40-byte record grows to 56.
    record.replace(18, 4, std::string(4, '\0'));
    return record + std::string("PK\x07\x08", 4) + crc_and_sizes;
  }

  static uint32_t ReadUint16(const std::string& data, size_t offset) {
    return static_cast<uint8_t>(data[offset]) | static_cast<uint8_t>(data[offset + 1]) << 8;
  }
  static uint32_t ReadUint32(const std::string& data, size_t offset) {
    return ReadUint16(data, offset) | ReadUint16(data, offset + 2) << 16;
  }
  static void WriteUint32(std::string* data, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*data)[offset + i] = static_cast<char>(value >> (8 * i));
  }

  std::string ReadTarget(const std::string& name) {
    std::string contents;
    EXPECT_TRUE(ostrel::ReadFileToString(target_.AppendASCII(name), &contents)) << name;
    return contents;
  }

  ostrel::OwnedTempDir dir_;
  ostrel::FilePath target_;
};

TEST_F(UnzipSingleFileTest, ExtractsTheOneFileOfAnArchiveOrABareRecord) {
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"archive", MakeArchive({{"a.txt", "alpha"}})},
      {"bare record", MakeBareRecord("a.txt", "alpha")},
      {"bare record with data descriptor", WithDataDescriptor(MakeBareRecord("a.txt", "alpha"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by the case before could pass for this one's output. The call must also cope
    // with a target that does not exist.
    ASSERT_TRUE(ostrel::DeletePathRecursively(target_));
    ostrel::FilePath file;
    Status status = UnzipSingleFile(target_, c.input, &file);
    ASSERT_TRUE(status.IsOk()) << status.message();
    EXPECT_EQ(file, target_.AppendASCII("a.txt"));
    EXPECT_EQ(ReadTarget("a.txt"), "alpha");
  }
}

TEST_F(UnzipSingleFileTest, AnArchiveMustHoldExactlyOneFile) {
  ostrel::FilePath file;
  // An entry naming the directory itself extracts nothing into it.
  EXPECT_EQ(UnzipSingleFile(target_, MakeArchive({{"./", ""}}), &file).message(), "unknown error: contained 0 files");

  // Both files are on disk although the call fails, so a caller has to expect leftovers in the
  // directory after this error.
  Status status = UnzipSingleFile(target_, MakeArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}}), &file);
  EXPECT_EQ(status.message(), "unknown error: contained multiple files");
  EXPECT_EQ(ReadTarget("a.txt"), "alpha");
  EXPECT_EQ(ReadTarget("b.txt"), "beta");
}

TEST_F(UnzipSingleFileTest, ReportsBothAttemptsForABadRecord) {
  // Forty bytes: header 0 to 29, name 30 to 34, data 35 to 39. Cutting at 32 leaves two name
  // bytes; 50 of the 56 bytes with a descriptor leave 15 after the name, one short of a
  // descriptor; a byte inserted at 35 makes six data bytes against a recorded five.
  const std::string record = MakeBareRecord("a.txt", "alpha");
  const struct {
    const char* name;
    std::string input;
    const char* entry_error;
  } cases[] = {
      {"one byte too many", record + "x", "leftover data after zip entry"},
      {"three bytes", record.substr(0, 3), "invalid file header signature"},
      {"cut in the name", record.substr(0, 32), "invalid name"},
      {"too small for a descriptor", WithDataDescriptor(record).substr(0, 30 + 5 + 15),
       "too small for data descriptor"},
      {"descriptor sizes differ", WithDataDescriptor(record).insert(35, "z"),
       "compressed data does not match data descriptor"},
      {"no descriptor signature", WithDataDescriptor(record).replace(40, 4, "abcd"),
       "invalid data descriptor signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::FilePath file;
    EXPECT_EQ(UnzipSingleFile(target_, c.input, &file).message(),
              std::string(
                  "unknown error: archive error: (unknown error: could not unzip archive: not a readable ZIP archive), "
                  "entry error: "
                  "(unknown error: ") +
                  c.entry_error + ")");
  }
}

TEST_F(UnzipSingleFileTest, OversizedLengthFieldsAreRefused) {
  // Sizes near the limits of 32 bits, which would overflow a 32-bit position.
  for (uint32_t compressed_size : {0x7fffffffu, 0x80000000u, 0xffffffffu}) {
    SCOPED_TRACE(compressed_size);
    std::string record = MakeBareRecord("a.txt", "alpha");
    // With 35 bytes before the data, 0xffffffff would wrap to an end position of 34 in 32 bits and
    // seem to fit.
    WriteUint32(&record, 18, compressed_size);
    ostrel::FilePath file;
    EXPECT_THAT(UnzipSingleFile(target_, record, &file).message(),
                testing::EndsWith("entry error: (unknown error: invalid compressed data)"));
  }
}

TEST_F(UnzipSingleFileTest, EntriesThatWouldEscapeTheDirectoryAreRefused) {
  for (const std::string& input : {MakeArchive({{"../escaped.txt", "out"}}), MakeBareRecord("../escaped.txt", "out")}) {
    ostrel::FilePath file;
    Status status = UnzipSingleFile(target_, input, &file);
    EXPECT_TRUE(status.IsError());
    // Neither the parent nor, with the dots dropped, the target may receive the file.
    EXPECT_FALSE(ostrel::PathExists(dir_.GetPath().AppendASCII("escaped.txt")));
    EXPECT_FALSE(ostrel::PathExists(target_.AppendASCII("escaped.txt")));
  }
}

}  // namespace
