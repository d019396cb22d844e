#ifndef OSTREL_BASE_FILES_EXECUTABLE_FILES_H_
#define OSTREL_BASE_FILES_EXECUTABLE_FILES_H_

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// The directory that holds the running program's executable, read from
// /proc/self/exe. False when the system does not tell.
bool GetRunningExecutableDir(FilePath* dir);

// True when `path` is a regular file (after symbolic links) that this
// process may execute.
bool IsExecutableFile(const FilePath& path);

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_EXECUTABLE_FILES_H_
