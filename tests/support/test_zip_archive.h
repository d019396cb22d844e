#ifndef TESTS_SUPPORT_TEST_ZIP_ARCHIVE_H_
#define TESTS_SUPPORT_TEST_ZIP_ARCHIVE_H_

#include <cstdint>
#include <map>
#include <string>

// The bytes of a ZIP archive of `files` (name to contents), made with
// minizip, independently of the code under test. Names are taken as given,
// "../x" and "/x" included.
std::string MakeZipArchive(const std::map<std::string, std::string>& files);

// The bytes of a ZIP bomb: `entries` files ("0", "1", ...) of `megabytes`
// MiB of zeros each, deflated to about a thousandth of that. Each entry
// declares `declared_size` bytes, which a lying archive makes smaller than
// the data; its CRC is that of the whole data.
std::string MakeZipBomb(int entries, int megabytes, uint64_t declared_size);

#endif  // TESTS_SUPPORT_TEST_ZIP_ARCHIVE_H_
