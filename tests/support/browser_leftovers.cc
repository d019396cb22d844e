/*
 * Checks what a browser left behind and returns gtest assertion results whose failure text names
 * each leftover. One check polls the process list until nothing carries the profile's command-line
 * switch, then looks at the disk. The other scans a temporary directory once, without waiting.
 */
#include "tests/support/browser_leftovers.h"

#include <string>
#include <vector>

#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/process/processes_with_argument.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"

namespace {

constexpr ostrel::TimeDelta kHelperExitWait = ostrel::TimeDelta::FromSeconds(10);
constexpr ostrel::TimeDelta kPollInterval = ostrel::TimeDelta::FromMilliseconds(50);

// Waits a few seconds until no live process runs with the profile
// `user_data_dir`; the ids of those still running.
std::vector<std::string> WaitForProfileProcessesToEnd(const ostrel::FilePath& user_data_dir) {
  const std::string argument = "--user-data-dir=" + user_data_dir.value();
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kHelperExitWait;
  // The first look comes before any sleep, so with nothing running the wait costs no time. After
  // that, 50 ms pauses within 10 seconds allow about 200 further looks, and the last one supplies
  // the ids returned.
  std::vector<ostrel::ProcessId> running = ostrel::FindProcessesWithArgument(argument);
  while (!running.empty() && ostrel::TimeTicks::Now() < deadline) {
    ostrel::PlatformThread::Sleep(kPollInterval);
    running = ostrel::FindProcessesWithArgument(argument);
  }
  std::vector<std::string> ids;
  for (ostrel::ProcessId pid : running) ids.push_back(std::to_string(pid));
  return ids;
}

}  // namespace

testing::AssertionResult BrowserAndProfileAreGone(const ostrel::FilePath& user_data_dir) {
  const std::vector<std::string> running = WaitForProfileProcessesToEnd(user_data_dir);
  if (!running.empty()) {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "still running with the profile " << user_data_dir.value() << ":";
    for (const std::string& pid : running) failure << " " << pid;
    return failure;
  }
  // Looked at once, and only after the processes have ended, since a live one could still be using
  // the directory.
  if (ostrel::PathExists(user_data_dir)) return testing::AssertionFailure() << user_data_dir.value() << " is left";
  return testing::AssertionSuccess();
}

testing::AssertionResult NoProfileOrSingletonDirectoryIn(const ostrel::FilePath& temp_dir) {
  std::vector<std::string> left;
  // Only direct children that are directories are listed; a plain file with a matching name is not
  // reported.
  ostrel::FileEnumerator entries(temp_dir, /*recursive=*/false, ostrel::FileEnumerator::DIRECTORIES);
  for (ostrel::FilePath entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
    const std::string name = entry.BaseName().value();
    // The final dot belongs to the prefix: ".Velmora.x1" matches, ".Velmora" does not.
    if (ostrel::StartsWith(name, ".Velmora.") || ostrel::StartsWith(name, "org.chromium.Chromium."))
      left.push_back(name);
  }
  if (left.empty()) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "left in " << temp_dir.value() << ":";
  for (const std::string& name : left) failure << " " << name;
  return failure;
}
