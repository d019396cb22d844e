#ifndef TESTS_SUPPORT_STAND_IN_BROWSER_H_
#define TESTS_SUPPORT_STAND_IN_BROWSER_H_

#include <optional>
#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/process/process.h"

// A stand-in for the browser binary: a shell script that records its process
// id and its arguments, then runs `body`, in which "$profile" is the value of
// the "--user-data-dir" it was given.
class StandInBrowser {
 public:
  explicit StandInBrowser(const std::string& body);
  StandInBrowser(const StandInBrowser&) = delete;
  StandInBrowser& operator=(const StandInBrowser&) = delete;
  ~StandInBrowser();

  const ostrel::FilePath& path() const { return path_; }
  // What the last run recorded: its process id, or 0 when it never ran.
  ostrel::ProcessId pid() const;
  // Its arguments, one a line.
  std::vector<std::string> arguments() const;
  // The profile it was given; empty when none.
  ostrel::FilePath profile() const;

 private:
  std::vector<std::string> RecordedLines() const;

  ostrel::OwnedTempDir dir_;
  ostrel::FilePath path_;
  ostrel::FilePath record_;
};

// TMPDIR names `dir` while the object lives, so that a test sees the
// temporary files and directories made meanwhile. Set it while no other
// thread reads the environment.
class ScopedTempDirVariable {
 public:
  explicit ScopedTempDirVariable(const ostrel::FilePath& dir);
  ScopedTempDirVariable(const ScopedTempDirVariable&) = delete;
  ScopedTempDirVariable& operator=(const ScopedTempDirVariable&) = delete;
  ~ScopedTempDirVariable();

 private:
  std::optional<std::string> old_value_;
};

// The names in `dir`, hidden ones included.
std::vector<std::string> DirectoryEntries(const ostrel::FilePath& dir);

// Whether the process of `pid` still runs (a zombie counts as ended).
bool ProcessIsRunning(ostrel::ProcessId pid);

#endif  // TESTS_SUPPORT_STAND_IN_BROWSER_H_
