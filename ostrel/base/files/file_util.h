#ifndef OSTREL_BASE_FILES_FILE_UTIL_H_
#define OSTREL_BASE_FILES_FILE_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// True when anything exists at `path`, following symbolic links.
bool PathExists(const FilePath& path);
bool DirectoryExists(const FilePath& path);

// Reads the whole file into `contents` (which may be null to test
// readability). When the file is longer than `max_size`, `contents` holds its
// first `max_size` bytes and the result is false.
bool ReadFileToString(const FilePath& path, std::string* contents,
                      size_t max_size = std::numeric_limits<size_t>::max());

// Creates or truncates the file; true only when every byte was written.
bool WriteFile(const FilePath& path, std::string_view data);
// Appends to an existing file; true only when every byte was written.
bool AppendToFile(const FilePath& path, std::string_view data);

// Creates `path` and its missing parents; true also when the directory
// already exists. `error` (may be null) receives the reason of a failure.
bool CreateDirectoryAndGetError(const FilePath& path, std::error_code* error);
bool CreateDirectory(const FilePath& path);

// Removes a file, a symbolic link or an empty directory. True when nothing
// is left at `path`, including when nothing was there.
bool DeleteFile(const FilePath& path);
// Removes `path` and everything below it. Symbolic links are removed, never
// followed, so nothing outside the tree is touched. True when nothing is left.
bool DeletePathRecursively(const FilePath& path);

// Copies one regular file's contents, replacing `to`.
bool CopyFile(const FilePath& from, const FilePath& to);
// Copies the contents of directory `from` into `to` (created when missing),
// recursively. Symbolic links are copied as links.
bool CopyDirectory(const FilePath& from, const FilePath& to);
// Renames `from` to `to`; across file systems, copies and then deletes.
bool Move(const FilePath& from, const FilePath& to);

bool GetFileSize(const FilePath& path, int64_t* size);

// The canonical absolute form (symbolic links resolved); empty when `path`
// does not exist.
FilePath MakeAbsoluteFilePath(const FilePath& path);

// Permission bits (the 0777 part of the mode).
bool GetPosixFilePermissions(const FilePath& path, int* mode);
bool SetPosixFilePermissions(const FilePath& path, int mode);

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_FILE_UTIL_H_
