/*
 * Builds zip archives in memory for tests, either from ordinary files or as entries that unpack to
 * far more than they take up. Both kinds pass a callback to WriteArchive, which lets minizip write
 * a temporary file and returns its bytes. For the large entries one compressed megabyte is
 * repeated, so neither the full data nor its checksum has to be computed in one piece.
 */
#include "tests/support/test_zip_archive.h"

#include <zip.h>
#include <zlib.h>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

namespace {

// The bytes of the archive that `add_entries(zip)` writes.
template <typename AddEntries>
std::string WriteArchive(AddEntries add_entries) {
  ostrel::OwnedTempDir dir;
  EXPECT_TRUE(dir.CreateUnique());
  const ostrel::FilePath path = dir.GetPath().Append("made.zip");
  zipFile zip = zipOpen64(path.value().c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  // EXPECT_NE records the failure but does not stop, so the null handle is kept from the callback
  // here.
  if (!zip) return std::string();
  add_entries(zip);
  // Closing writes the central directory, so the file is a complete archive only after this.
  EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
  std::string bytes;
  EXPECT_TRUE(ostrel::ReadFileToString(path, &bytes));
  return bytes;
}

constexpr unsigned kMegabyte = 1 << 20;

// One MiB of zeros as raw deflate data that can be repeated: a full flush
// ends it on a byte boundary with no back references into what came before.
std::string DeflatedMegabyteOfZeros() {
  const std::string zeros(kMegabyte, '\0');
  z_stream stream = {};
  // Negative window bits leave out the zlib header and trailer, as zip entries hold bare deflate
  // data.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string deflated(deflateBound(&stream, kMegabyte), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  stream.avail_in = kMegabyte;
  stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
  stream.avail_out = static_cast<uInt>(deflated.size());
  EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
  // avail_out is the room left over, so the difference is what deflate wrote.
  deflated.resize(deflated.size() - stream.avail_out);
  deflateEnd(&stream);
  return deflated;
}

}  // namespace

std::string MakeZipArchive(const std::map<std::string, std::string>& files) {
  return WriteArchive([&files](zipFile zip) {
    for (const auto& [name, contents] : files) {
      zip_fileinfo info = {};
      // Method 0 stores the contents uncompressed.
      EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
      EXPECT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
      EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
  });
}

std::string MakeZipBomb(int entries, int megabytes, uint64_t declared_size) {
  const std::string megabyte = DeflatedMegabyteOfZeros();
  std::string data;
  uLong crc = 0;
  const uLong megabyte_crc = crc32(0, reinterpret_cast<const Bytef*>(std::string(kMegabyte, '\0').data()), kMegabyte);
  for (int i = 0; i < megabytes; ++i) {
    data += megabyte;
    // The checksum covers the unpacked data. Combining gives that of the joined zeros without a
    // pass over them: after three rounds it is the checksum of 3 MiB.
    crc = crc32_combine(crc, megabyte_crc, kMegabyte);
  }
  // A full flush does not end the stream, so without this block a reader would expect more data.
  data += std::string("\x03\x00", 2);  // an empty final block
  return WriteArchive([&](zipFile zip) {
    for (int i = 0; i < entries; ++i) {
      zip_fileinfo info = {};
      // Raw mode takes the data as already compressed, so minizip cannot work out the unpacked
      // size and checksum, and both are supplied on closing.
      EXPECT_EQ(zipOpenNewFileInZip2_64(zip, std::to_string(i).c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_BEST_COMPRESSION, /*raw=*/1, /*zip64=*/1),
                ZIP_OK);
      EXPECT_EQ(zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
      // declared_size is recorded as given and may differ from the truth: with megabytes 3 and
      // declared_size 10, an entry claims 10 bytes and unpacks to 3145728.
      EXPECT_EQ(zipCloseFileInZipRaw64(zip, declared_size, crc), ZIP_OK);
    }
  });
}
