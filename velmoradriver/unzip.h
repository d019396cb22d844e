#ifndef VELMORADRIVER_UNZIP_H_
#define VELMORADRIVER_UNZIP_H_

#include <string>

#include "ostrel/base/files/file_path.h"
#include "velmoradriver/status.h"

// Extracts a whole ZIP archive into `target_dir`. Entries that would land
// outside it are refused.
Status UnzipArchiveToTempDir(const ostrel::FilePath& target_dir, const std::string& data);

// Extracts a ZIP archive, or a bare local file record, that holds exactly one
// entry into `target_dir`, which should be a directory of its own.
Status UnzipSingleFile(const ostrel::FilePath& target_dir, const std::string& data, ostrel::FilePath* file);

#endif  // VELMORADRIVER_UNZIP_H_
