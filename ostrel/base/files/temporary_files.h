#ifndef OSTREL_BASE_FILES_TEMPORARY_FILES_H_
#define OSTREL_BASE_FILES_TEMPORARY_FILES_H_

#include <string>
#include <string_view>

#include "ostrel/base/callback.h"
#include "ostrel/base/files/file_path.h"

namespace ostrel {

// Builds the name of a temporary file or unique directory from an
// identifier: "XXXXXX" (the template that mkstemp/mkdtemp fill in) or "*"
// (the pattern that finds such names again).
using TemporaryNameBuilder = RepeatingCallback<FilePath(std::string_view identifier)>;

// Lets the program choose how its temporary files and directories are named.
// A null builder restores the default, which is the identifier itself (plain
// "XXXXXX" templates). Set it at start-up, before other threads make files.
void SetTemporaryNameBuilder(TemporaryNameBuilder builder);
FilePath BuildTemporaryName(std::string_view identifier);

// TMPDIR when it is set and not empty, else "/tmp".
bool GetTempDir(FilePath* path);

// A new directory in the temporary directory, named by the name builder.
// `prefix` is not part of the name.
bool CreateNewTempDirectory(std::string_view prefix, FilePath* new_dir);
// A new directory in `base_dir` named `prefix` + six random characters.
bool CreateTemporaryDirInDir(const FilePath& base_dir, std::string_view prefix, FilePath* new_dir);
// A new directory in `base_dir`, named by the name builder.
bool CreateUniqueDirInDir(const FilePath& base_dir, FilePath* new_dir);
// A new empty file in `dir`, named by the name builder; closed again.
bool CreateTemporaryFileInDir(const FilePath& dir, FilePath* temp_file);

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_TEMPORARY_FILES_H_
