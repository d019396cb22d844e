#ifndef OSTREL_BASE_FILES_FILE_ENUMERATOR_H_
#define OSTREL_BASE_FILES_FILE_ENUMERATOR_H_

#include <deque>
#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"

namespace ostrel {

// Lists the entries below a directory, each directory's entries in name
// order. Symbolic links are listed as files and never followed, so a
// recursive walk stays inside the tree.
class FileEnumerator {
 public:
  enum FileType {
    FILES = 1 << 0,
    DIRECTORIES = 1 << 1,
  };

  // `file_types` is a mask of FileType. `pattern` is a shell glob matched
  // against each entry's base name; recursion enters every subdirectory,
  // whether its name matches or not.
  FileEnumerator(const FilePath& root_path, bool recursive, int file_types, std::string pattern = "*");

  // The next entry, or an empty path when there are no more.
  FilePath Next();

 private:
  // Reads one pending directory into `entries_`.
  void ReadNextDirectory();

  const bool recursive_;
  const int file_types_;
  const std::string pattern_;
  std::deque<FilePath> pending_directories_;
  std::deque<FilePath> entries_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_FILES_FILE_ENUMERATOR_H_
