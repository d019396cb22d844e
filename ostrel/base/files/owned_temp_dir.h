#ifndef OSTREL_BASE_FILES_OWNED_TEMP_DIR_H_
#define OSTREL_BASE_FILES_OWNED_TEMP_DIR_H_

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// Holds a temporary directory and deletes it, with everything in it, when
// destroyed. Movable, not copyable.
class OwnedTempDir {
 public:
  OwnedTempDir() = default;
  OwnedTempDir(OwnedTempDir&& other) noexcept;
  OwnedTempDir& operator=(OwnedTempDir&& other) noexcept;
  ~OwnedTempDir();

  // A new directory with a hidden temporary name in the system temporary
  // directory. False when this holder already holds one or the directory
  // cannot be made.
  bool CreateUnique();
  // A new directory inside `base_dir`.
  bool CreateUniqueUnderPath(const FilePath& base_dir);
  // Takes ownership of `path`, creating it when missing. False when this
  // holder already holds a directory.
  bool Set(const FilePath& path);

  // Deletes the directory now. On failure the holder keeps it, so that the
  // deletion can be tried again.
  bool Delete();
  // Hands the directory over: the holder is empty and deletes nothing.
  FilePath Take();

  const FilePath& GetPath() const { return path_; }
  // True when a directory is held and still exists.
  bool IsValid() const;

 private:
  FilePath path_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_OWNED_TEMP_DIR_H_
