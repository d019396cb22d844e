#include "tests/support/browser_leftovers.h"

#include <string>
#include <vector>

#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"

namespace {

constexpr ostrel::TimeDelta kHelperExitWait = ostrel::TimeDelta::FromSeconds(10);
constexpr ostrel::TimeDelta kPollInterval = ostrel::TimeDelta::FromMilliseconds(50);

// Whether /proc/<pid>/stat names a zombie: ended, only not yet reaped.
bool IsZombie(const ostrel::FilePath& process_dir) {
  std::string stat;
  if (!ostrel::ReadFileToString(process_dir.Append("stat"), &stat)) return true;
  const size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

// The ids of live processes whose arguments include `argument`.
std::vector<std::string> ProcessesWithArgument(const std::string& argument) {
  std::vector<std::string> found;
  ostrel::FileEnumerator processes(ostrel::FilePath("/proc"), false, ostrel::FileEnumerator::DIRECTORIES);
  for (ostrel::FilePath dir = processes.Next(); !dir.empty(); dir = processes.Next()) {
    std::string command_line;
    if (!ostrel::ReadFileToString(dir.Append("cmdline"), &command_line)) continue;
    // Each argument ends with a NUL byte.
    const std::string separated = std::string(1, '\0') + command_line;
    if (separated.find(std::string(1, '\0') + argument + std::string(1, '\0')) == std::string::npos) continue;
    if (!IsZombie(dir)) found.push_back(dir.BaseName().value());
  }
  return found;
}

}  // namespace

std::vector<std::string> WaitForProfileProcessesToEnd(const ostrel::FilePath& user_data_dir) {
  const std::string argument = "--user-data-dir=" + user_data_dir.value();
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kHelperExitWait;
  std::vector<std::string> running = ProcessesWithArgument(argument);
  while (!running.empty() && ostrel::TimeTicks::Now() < deadline) {
    ostrel::PlatformThread::Sleep(kPollInterval);
    running = ProcessesWithArgument(argument);
  }
  return running;
}

testing::AssertionResult BrowserAndProfileAreGone(const ostrel::FilePath& user_data_dir) {
  const std::vector<std::string> running = WaitForProfileProcessesToEnd(user_data_dir);
  if (!running.empty()) {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "still running with the profile " << user_data_dir.value() << ":";
    for (const std::string& pid : running) failure << " " << pid;
    return failure;
  }
  if (ostrel::PathExists(user_data_dir)) return testing::AssertionFailure() << user_data_dir.value() << " is left";
  return testing::AssertionSuccess();
}
