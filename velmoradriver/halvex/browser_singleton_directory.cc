#include "velmoradriver/halvex/browser_singleton_directory.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ostrel/base/files/file_util.h"

namespace {

// The files that the browser keeps, for one profile, in a directory of their
// own in the temporary directory; the profile's link of the first name points
// there.
constexpr char kSingletonSocket[] = "SingletonSocket";
constexpr const char* kSingletonFiles[] = {kSingletonSocket, "SingletonCookie", "SingletonLock"};

}  // namespace

void RemoveSingletonDirectory(const ostrel::FilePath& user_data_dir) {
  char target[PATH_MAX];
  const ssize_t size = readlink(user_data_dir.Append(kSingletonSocket).value().c_str(), target, sizeof(target) - 1);
  if (size <= 0) return;
  // The profile was made in the temporary directory that the browser
  // inherited as its own.
  const ostrel::FilePath dir = ostrel::MakeAbsoluteFilePath(ostrel::FilePath(std::string(target, size)).DirName());
  if (dir.empty() || dir.DirName() != ostrel::MakeAbsoluteFilePath(user_data_dir.DirName())) return;
  std::vector<std::string> names;
  DIR* listing = opendir(dir.value().c_str());
  if (!listing) return;
  bool only_singleton_files = true;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
    only_singleton_files = only_singleton_files && std::find(std::begin(kSingletonFiles), std::end(kSingletonFiles),
                                                             name) != std::end(kSingletonFiles);
  }
  closedir(listing);
  // Anything else there is not the browser's to lose.
  if (!only_singleton_files) return;
  for (const std::string& name : names) unlink(dir.Append(name).value().c_str());
  rmdir(dir.value().c_str());
}
