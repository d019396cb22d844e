/*
 * Ties a directory on disk to a holder whose whole state is one path; an empty path means that
 * nothing is held. The creating calls and Set refuse to run while a path is held. Delete clears
 * the path only after success, and Take clears it without touching the disk, so a moved-from
 * holder deletes nothing.
 */
#include "ostrel/base/files/owned_temp_dir.h"

#include <utility>

#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/temporary_files.h"

namespace ostrel {

OwnedTempDir::OwnedTempDir(OwnedTempDir&& other) noexcept : path_(other.Take()) {}

OwnedTempDir& OwnedTempDir::operator=(OwnedTempDir&& other) noexcept {
  if (this != &other) {
    Delete();
    path_ = other.Take();
  }
  return *this;
}

// A directory that cannot be deleted stays on disk without a word: holders
// that care retry Delete() themselves before they go.
OwnedTempDir::~OwnedTempDir() { Delete(); }

bool OwnedTempDir::CreateUnique() {
  if (!path_.empty()) return false;
  return MakeUniqueTempDir("", &path_);
}

bool OwnedTempDir::CreateUniqueUnderPath(const FilePath& base_dir) {
  if (!path_.empty()) return false;
  return CreateUniqueDirInDir(base_dir, &path_);
}

bool OwnedTempDir::Set(const FilePath& path) {
  if (!path_.empty() || !CreateDirectory(path)) return false;
  // Reached only once the directory exists, so a path that Set failed on is never deleted later.
  path_ = path;
  return true;
}

bool OwnedTempDir::Delete() {
  if (path_.empty()) return false;
  if (!DeletePathRecursively(path_)) return false;
  path_ = FilePath();
  return true;
}

FilePath OwnedTempDir::Take() { return std::exchange(path_, FilePath()); }

bool OwnedTempDir::IsValid() const { return !path_.empty() && DirectoryExists(path_); }

}  // namespace ostrel
