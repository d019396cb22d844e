#ifndef TESTS_SUPPORT_VELMORA_LAUNCHER_H_
#define TESTS_SUPPORT_VELMORA_LAUNCHER_H_

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/owned_temp_dir.h"

// The browser as a user's machine would have it: an executable "velmora" in
// a directory of the test's own, first on PATH while this object lives. It
// execs the real browser (so the browser keeps its process id) with a user
// agent that names it Halvex, and the browser ends with the test process.
class VelmoraLauncher {
 public:
  VelmoraLauncher();
  VelmoraLauncher(const VelmoraLauncher&) = delete;
  VelmoraLauncher& operator=(const VelmoraLauncher&) = delete;
  // Restores PATH and deletes the launcher.
  ~VelmoraLauncher();

  testing::AssertionResult Install();

  const ostrel::FilePath& path() const { return path_; }
  // The real browser's four-part version.
  const std::string& version() const { return version_; }

 private:
  ostrel::OwnedTempDir dir_;
  ostrel::FilePath path_;
  std::string version_;
  std::optional<std::string> old_path_variable_;
};

#endif  // TESTS_SUPPORT_VELMORA_LAUNCHER_H_
