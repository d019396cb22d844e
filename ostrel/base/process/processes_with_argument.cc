/*
 * Finds processes by walking the numbered directories of /proc and reading their "cmdline" or
 * "stat" files. Both searches leave out zombies, which have ended but keep their entry until they
 * are reaped. Processes come and go during a walk, so a file that cannot be read just means a
 * process to skip, and a result is a snapshot that may already be out of date.
 */
#include "ostrel/base/process/processes_with_argument.h"

#include <dirent.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"

namespace ostrel {

namespace {

// What /proc/<pid>/stat says after the program's name: ") <state> <parent>
// <group> ...". Empty when the process is gone.
std::string StatAfterName(const FilePath& process_dir) {
  std::string stat;
  if (!ReadFileToString(process_dir.AppendASCII("stat"), &stat)) return std::string();
  // The last parenthesis, since the name may hold some itself: "42 (a) b) S 1 42" gives ") S 1
  // 42".
  const size_t name_end = stat.rfind(')');
  return name_end == std::string::npos ? std::string() : stat.substr(name_end);
}

// Whether the process has ended (a zombie, only not yet reaped) or is gone.
bool HasEnded(const std::string& stat_after_name) {
  // The state letter is at index 2, after ") "; the size check also covers the empty text of a
  // vanished process.
  return stat_after_name.size() < 3 || stat_after_name[2] == 'Z' || stat_after_name[2] == 'X';
}

bool IsZombie(const FilePath& process_dir) { return HasEnded(StatAfterName(process_dir)); }

// Calls `visit` with the id and /proc directory of every process.
template <typename Visit>
void ForEachProcess(Visit visit) {
  DIR* proc = opendir("/proc");
  // Without /proc nothing is visited, and the searches return empty lists.
  if (!proc) return;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Skips names that are not wholly a positive number, such as "self".
    if (*end != '\0' || pid <= 0) continue;
    visit(static_cast<ProcessId>(pid), FilePath("/proc").AppendASCII(entry->d_name));
  }
  closedir(proc);
}

bool HasArgument(const std::string& cmdline, std::string_view argument) {
  size_t start = 0;
  while (start < cmdline.size()) {
    // Arguments are separated by null bytes and compared whole, so "--a" does not match "--ab".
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
  ForEachProcess([&](ProcessId pid, const FilePath& process_dir) {
    std::string cmdline;
    if (!ReadFileToString(process_dir.AppendASCII("cmdline"), &cmdline)) return;
    if (HasArgument(cmdline, argument) && !IsZombie(process_dir)) found.push_back(pid);
  });
  return found;
}

std::vector<ProcessId> FindLiveProcessesInGroup(ProcessId group) {
  std::vector<ProcessId> found;
  ForEachProcess([&](ProcessId pid, const FilePath& process_dir) {
    const std::string stat = StatAfterName(process_dir);
    if (HasEnded(stat)) return;
    // ") S <parent> <group> ..."
    std::istringstream fields(stat.substr(3));
    long parent = 0;
    long process_group = 0;
    // A line whose numbers cannot be parsed is skipped.
    if (fields >> parent >> process_group && process_group == group) found.push_back(pid);
  });
  return found;
}

}  // namespace ostrel
