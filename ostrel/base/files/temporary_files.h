#ifndef OSTREL_BASE_FILES_TEMPORARY_FILES_H_
#define OSTREL_BASE_FILES_TEMPORARY_FILES_H_

#include <string_view>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/scoped_fd.h"

namespace ostrel {

// The hidden name ".Velmora." + `identifier` of the program's temporary files
// and unique directories. "XXXXXX" is the template that mkstemp and mkdtemp
// fill in; "*" gives the pattern that finds such names again.
FilePath BuildTemporaryName(std::string_view identifier);

// TMPDIR when it is set and not empty, else "/tmp".
bool GetTempDir(FilePath* path);

// A new file in `dir`, opened for reading and writing. `path` receives its
// name; on failure the descriptor is invalid.
ScopedFd CreateAndOpenFdForTemporaryFileInDir(const FilePath& dir, FilePath* path);
// As above, with the file closed again.
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file);

// mkdtemp on `base_dir` + `name_template`; `new_dir` receives the directory
// made.
bool CreateTemporaryDirInDirImpl(const FilePath& base_dir, std::string_view name_template, FilePath* new_dir);
// A new directory in `base_dir` named `prefix` + six random characters.
bool MakeTempDirWithPrefix(const FilePath& base_dir, std::string_view prefix, FilePath* new_dir);
// A new directory in `base_dir` with a hidden temporary name.
bool CreateUniqueDirInDir(const FilePath& base_dir, FilePath* new_dir);
// A new directory with a hidden temporary name in the temporary directory.
// `prefix` is not part of the name.
bool MakeUniqueTempDir(std::string_view prefix, FilePath* new_dir);

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_TEMPORARY_FILES_H_
