#include "tests/support/test_zip_archive.h"

#include <zip.h>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"

std::string MakeZipArchive(const std::map<std::string, std::string>& files) {
  ostrel::OwnedTempDir dir;
  EXPECT_TRUE(dir.CreateUnique());
  const ostrel::FilePath path = dir.GetPath().Append("made.zip");
  zipFile zip = zipOpen(path.value().c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  if (!zip) return std::string();
  for (const auto& [name, contents] : files) {
    zip_fileinfo info = {};
    EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
    EXPECT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
    EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
  std::string bytes;
  EXPECT_TRUE(ostrel::ReadFileToString(path, &bytes));
  return bytes;
}
