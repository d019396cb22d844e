/*
 * Sets up a shell script that starts the test browser and puts its directory at the front of PATH.
 * Install() looks up the browser and its version, writes the script, and only then changes PATH,
 * so an earlier failure leaves the environment as it was. The destructor puts the saved PATH back.
 */
#include "tests/support/velmora_launcher.h"

#include <stdlib.h>

#include <vector>

#include "ostrel/base/files/file_util.h"
#include "tests/support/test_browser_binary.h"

namespace {

// One word for the shell, whatever it holds.
std::string ShellQuote(const std::string& word) {
  // Inside single quotes a quote can't be escaped, so each one closes the word, adds \' and
  // reopens it: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

VelmoraLauncher::VelmoraLauncher() = default;

VelmoraLauncher::~VelmoraLauncher() {
  // Empty unless Install() got as far as changing PATH.
  if (!old_path_variable_) return;
  setenv("PATH", old_path_variable_->c_str(), 1);
}

testing::AssertionResult VelmoraLauncher::Install() {
  std::string browser;
  testing::AssertionResult found = FindTestBrowser(&browser);
  if (!found) return found;
  testing::AssertionResult version = ReadBrowserVersion(browser, &version_);
  if (!version) return version;
  if (!dir_.CreateUnique()) return testing::AssertionFailure() << "cannot make the launcher's directory";

  std::vector<std::string> words = DieWithTestWrapper();
  words.push_back(browser);
  words.push_back("--user-agent=" + HalvexUserAgent(version_));
  std::string script = "#!/bin/sh\nexec";
  for (const std::string& word : words) script += " " + ShellQuote(word);
  script += " \"$@\"\n";

  path_ = dir_.GetPath().Append("velmora");
  if (!ostrel::WriteFile(path_, script) || !ostrel::SetPosixFilePermissions(path_, 0755))
    return testing::AssertionFailure() << "cannot write " << path_.value();

  const char* old_path = getenv("PATH");
  old_path_variable_ = old_path ? old_path : "";
  // An empty old PATH adds no colon, because an empty PATH entry means the current directory.
  const std::string path_variable =
      old_path_variable_->empty() ? dir_.GetPath().value() : dir_.GetPath().value() + ":" + *old_path_variable_;
  setenv("PATH", path_variable.c_str(), 1);
  return testing::AssertionSuccess();
}
