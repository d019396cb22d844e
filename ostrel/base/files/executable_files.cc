/*
 * Locates the running program through /proc/self/exe and tests whether a path can be executed.
 */
#include "ostrel/base/files/executable_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ostrel {

bool GetRunningExecutableDir(FilePath* dir) {
  std::vector<char> buffer(4096);
  while (true) {
    const ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (size < 0) return false;
    // readlink cuts a long name without an error, so a completely filled buffer is doubled and
    // read again.
    if (static_cast<size_t>(size) < buffer.size()) {
      *dir = FilePath(std::string_view(buffer.data(), static_cast<size_t>(size))).DirName();
      return true;
    }
    buffer.resize(buffer.size() * 2);  // the name may have been cut short
  }
}

bool IsExecutableFile(const FilePath& path) {
  struct stat info;
  // The regular-file test is needed because directories pass X_OK too.
  return stat(path.value().c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.value().c_str(), X_OK) == 0;
}

}  // namespace ostrel
