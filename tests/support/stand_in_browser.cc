/*
 * Stands a shell script in for the browser and helps tests see what a launch left behind. Each run
 * of the script overwrites a record file with its process id and arguments, and the accessors read
 * that file anew on each call, so they describe the latest run. Further helpers redirect TMPDIR,
 * list a directory and check on a process.
 */
#include "tests/support/stand_in_browser.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"

namespace {

constexpr char kUserDataDirArgument[] = "--user-data-dir=";

}  // namespace

StandInBrowser::StandInBrowser(const std::string& body) {
  EXPECT_TRUE(dir_.CreateUnique());
  path_ = dir_.GetPath().Append("velmora");
  record_ = dir_.GetPath().Append("record");
  // The shell's printf repeats its format for each argument, so process 812 started with
  // "--headless" records the lines "812" and "--headless". The record is written before the body
  // runs, so even a body that does not return leaves one.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$$\" \"$@\" > '" + record_.value() +
                             "'\n"
                             "for arg; do case \"$arg\" in --user-data-dir=*) profile=\"${arg#--user-data-dir=}\";; "
                             "esac; done\n" +
                             body + "\n";
  EXPECT_TRUE(ostrel::WriteFile(path_, script));
  EXPECT_TRUE(ostrel::SetPosixFilePermissions(path_, 0755));
}

StandInBrowser::~StandInBrowser() = default;

std::vector<std::string> StandInBrowser::RecordedLines() const {
  std::string text;
  if (!ostrel::ReadFileToString(record_, &text)) return {};
  // Whitespace within an argument survives, but an empty argument leaves no line, and one
  // containing a line feed comes back as two.
  return ostrel::SplitString(text, "\n", ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
}

ostrel::ProcessId StandInBrowser::pid() const {
  const std::vector<std::string> lines = RecordedLines();
  int pid = 0;
  if (lines.empty() || !ostrel::StringToInt(lines.front(), &pid)) return 0;
  return pid;
}

std::vector<std::string> StandInBrowser::arguments() const {
  std::vector<std::string> lines = RecordedLines();
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

ostrel::FilePath StandInBrowser::profile() const {
  for (const std::string& argument : arguments()) {
    // sizeof counts the terminating null, so 17 - 1 = 16 characters of prefix are cut off.
    if (ostrel::StartsWith(argument, kUserDataDirArgument))
      return ostrel::FilePath(argument.substr(sizeof(kUserDataDirArgument) - 1));
  }
  return ostrel::FilePath();
}

ScopedTempDirVariable::ScopedTempDirVariable(const ostrel::FilePath& dir) {
  // A variable that was not set leaves old_value_ without a value, which the destructor tells
  // apart from one set to an empty string.
  if (const char* old_value = getenv("TMPDIR")) old_value_ = old_value;
  setenv("TMPDIR", dir.value().c_str(), 1);
}

ScopedTempDirVariable::~ScopedTempDirVariable() {
  if (old_value_)
    setenv("TMPDIR", old_value_->c_str(), 1);
  else
    unsetenv("TMPDIR");
}

std::vector<std::string> DirectoryEntries(const ostrel::FilePath& dir) {
  std::vector<std::string> names;
  ostrel::FileEnumerator entries(dir, false, ostrel::FileEnumerator::FILES | ostrel::FileEnumerator::DIRECTORIES);
  for (ostrel::FilePath entry = entries.Next(); !entry.empty(); entry = entries.Next())
    names.push_back(entry.BaseName().value());
  return names;
}

bool ProcessIsRunning(ostrel::ProcessId pid) {
  // To kill(), zero and negative ids mean process groups, so the 0 that pid() returns before a run
  // must not reach it.
  if (pid <= 0) return false;
  // Signal 0 only probes. An error other than ESRCH, such as EPERM, still means that the process
  // exists.
  if (kill(pid, 0) != 0) return errno != ESRCH;
  std::string stat;
  if (!ostrel::ReadFileToString(ostrel::FilePath("/proc/" + std::to_string(pid) + "/stat"), &stat)) return false;
  // The state follows the name in parentheses, as in "812 (sh) Z 1". The name may itself contain
  // ")", so the last one is searched for.
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") != 0;
}
