/*
 * Walks directories breadth first, reading one at a time. Next() hands out queued entries and,
 * once they run out, calls ReadNextDirectory() until a match turns up or no directory is pending.
 * Subdirectories found on the way join the back of the pending queue.
 */
#include "ostrel/base/files/file_enumerator.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace ostrel {

FileEnumerator::FileEnumerator(const FilePath& root_path, bool recursive, int file_types, std::string pattern)
    : recursive_(recursive), file_types_(file_types), pattern_(std::move(pattern)) {
  pending_directories_.push_back(root_path);
}

FilePath FileEnumerator::Next() {
  while (entries_.empty() && !pending_directories_.empty()) ReadNextDirectory();
  if (entries_.empty()) return FilePath();
  FilePath next = std::move(entries_.front());
  entries_.pop_front();
  return next;
}

void FileEnumerator::ReadNextDirectory() {
  FilePath directory = std::move(pending_directories_.front());
  pending_directories_.pop_front();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.value().c_str()), &closedir);
  // A directory that cannot be opened, the root included, counts as empty.
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != FilePath::kCurrentDirectory && name != FilePath::kParentDirectory) names.emplace_back(name);
  }
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    FilePath path = directory.Append(name);
    struct stat info;
    if (lstat(path.value().c_str(), &info) != 0) continue;  // gone since it was listed
    // lstat describes a link itself, so a link to a directory is not S_ISDIR here and counts under
    // FILES.
    bool is_directory = S_ISDIR(info.st_mode);
    // Queued before the type and pattern tests, and as a copy, since `path` may be moved from
    // below.
    if (is_directory && recursive_) pending_directories_.push_back(path);
    bool wanted_type = (file_types_ & (is_directory ? DIRECTORIES : FILES)) != 0;
    if (wanted_type && fnmatch(pattern_.c_str(), name.c_str(), 0) == 0) entries_.push_back(std::move(path));
  }
}

}  // namespace ostrel
