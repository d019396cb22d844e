#include "ostrel/base/process/processes_with_argument.h"

#include <dirent.h>

#include <cstdlib>
#include <string>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"

namespace ostrel {

namespace {

// Whether /proc/<pid>/stat names a zombie: ended, only not yet reaped.
bool IsZombie(const FilePath& process_dir) {
  std::string stat;
  if (!ReadFileToString(process_dir.AppendASCII("stat"), &stat)) return true;
  const size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

bool HasArgument(const std::string& cmdline, std::string_view argument) {
  size_t start = 0;
  while (start < cmdline.size()) {
    size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    if (std::string_view(cmdline).substr(start, end - start) == argument) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<ProcessId> FindProcessesWithArgument(std::string_view argument) {
  std::vector<ProcessId> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    const FilePath process_dir = FilePath("/proc").AppendASCII(entry->d_name);
    std::string cmdline;
    if (!ReadFileToString(process_dir.AppendASCII("cmdline"), &cmdline)) continue;
    if (HasArgument(cmdline, argument) && !IsZombie(process_dir)) found.push_back(static_cast<ProcessId>(pid));
  }
  closedir(proc);
  return found;
}

}  // namespace ostrel
