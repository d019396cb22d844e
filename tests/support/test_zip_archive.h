#ifndef TESTS_SUPPORT_TEST_ZIP_ARCHIVE_H_
#define TESTS_SUPPORT_TEST_ZIP_ARCHIVE_H_

#include <map>
#include <string>

// The bytes of a ZIP archive of `files` (name to contents), made with
// minizip, independently of the code under test. Names are taken as given,
// "../x" and "/x" included.
std::string MakeZipArchive(const std::map<std::string, std::string>& files);

#endif  // TESTS_SUPPORT_TEST_ZIP_ARCHIVE_H_
