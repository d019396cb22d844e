/*
 * Finds the real browser, asks it for its version and prepares the pieces of its command line. The
 * version is read by running the binary with its output on a pipe, under a time limit, and picking
 * the first four-part number from the text. That number then fills the placeholder in the user
 * agent. Failures come back as assertion results that name the cause, so callers can pass them
 * straight on.
 */
#include "tests/support/test_browser_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/system/environment.h"
#include "ostrel/base/time.h"

namespace {

constexpr char kBrowserVariable[] = "VELMORA_TEST_BROWSER";
constexpr char kBrowserName[] = "chromium";
constexpr ostrel::TimeDelta kVersionWait = ostrel::TimeDelta::FromSeconds(30);
constexpr ostrel::TimeDelta kTerminationWait = ostrel::TimeDelta::FromSeconds(10);
constexpr char kParentDeathWrapper[] = "/usr/bin/setpriv";
constexpr std::string_view kVersionPlaceholder = "{version}";

// A value in the variable wins over PATH and is returned unchecked, so a wrong one shows up only
// when it is launched. Otherwise the first directory on PATH with an executable of that name
// decides.
std::optional<std::string> FindBrowserOnPath() {
  std::unique_ptr<ostrel::Environment> environment = ostrel::Environment::Create();
  std::string path;
  if (environment->GetVar(kBrowserVariable, &path) && !path.empty()) return path;
  if (!environment->GetVar("PATH", &path)) return std::nullopt;
  for (const std::string& directory :
       ostrel::SplitString(path, ":", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY)) {
    std::string candidate = ostrel::FilePath(directory).Append(kBrowserName).value();
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Everything the child writes on standard output until it closes it, or
// until `wait` has passed.
std::string ReadAll(int fd, ostrel::TimeDelta wait) {
  // One deadline covers all the reads, so a child that prints a little at a time cannot stretch
  // the wait.
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + wait;
  std::string text;
  char buffer[4096];
  while (true) {
    const ostrel::TimeDelta remaining = deadline - ostrel::TimeTicks::Now();
    pollfd poll_fd{fd, POLLIN, 0};
    // A timeout or an error ends the loop with the text read so far. When the child closes its
    // end, poll wakes up and the read below returns 0.
    if (!remaining.is_positive() || poll(&poll_fd, 1, static_cast<int>(remaining.InMilliseconds())) <= 0) break;
    const ssize_t size = read(fd, buffer, sizeof(buffer));
    if (size <= 0) break;
    text.append(buffer, static_cast<size_t>(size));
  }
  return text;
}

// The first four-part dotted number in `text` ("Chromium 120.0.6099.224 built
// on ...").
std::optional<std::string> FindFourPartVersion(std::string_view text) {
  for (std::string_view word :
       ostrel::SplitStringViews(text, " \n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY)) {
    std::vector<std::string_view> parts =
        ostrel::SplitStringViews(word, ".", ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_ALL);
    // Empty parts are kept by the split, so "1..2.3" does have four parts and is turned down by
    // the check for empty ones, while "120.0.6099" fails on the count.
    bool numeric = parts.size() == 4;
    for (std::string_view part : parts) {
      unsigned value;
      // The first character must be a digit, so a signed part such as "+1" is refused whatever the
      // conversion makes of it. Once false, numeric stays false for the word.
      numeric = numeric && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0])) &&
                ostrel::StringToUint(part, &value);
    }
    if (numeric) return std::string(word);
  }
  return std::nullopt;
}

}  // namespace

testing::AssertionResult FindTestBrowser(std::string* browser) {
  std::optional<std::string> found = FindBrowserOnPath();
  if (!found)
    return testing::AssertionFailure() << "no " << kBrowserName << " on PATH and " << kBrowserVariable << " is not set";
  *browser = *found;
  return testing::AssertionSuccess();
}

testing::AssertionResult ReadBrowserVersion(const std::string& browser, std::string* version) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return testing::AssertionFailure() << "pipe2 failed";
  ostrel::LaunchOptions options;
  options.fds_to_remap = {{fds[1], STDOUT_FILENO}};
  ostrel::Process process = ostrel::LaunchProcess({browser, "--version"}, options);
  // Must come before the reading: while this process holds the write end open, the pipe reports no
  // end and ReadAll would sit out its whole wait.
  close(fds[1]);
  const std::string output = process.IsValid() ? ReadAll(fds[0], kVersionWait) : std::string();
  close(fds[0]);
  if (!process.IsValid()) return testing::AssertionFailure() << "cannot start " << browser;
  // ReadAll may have given up with the child still running, so the child gets a further while to
  // exit and is then terminated. Its exit status is not looked at; the output alone decides.
  if (!process.WaitForExitWithTimeout(kTerminationWait, nullptr)) process.Terminate(0, true, kTerminationWait);
  std::optional<std::string> found = FindFourPartVersion(output);
  if (!found) return testing::AssertionFailure() << browser << " --version printed no version: " << output;
  *version = *found;
  return testing::AssertionSuccess();
}

std::string HalvexUserAgent(const std::string& version) {
  std::string user_agent = VELMORA_HALVEX_USER_AGENT;
  const size_t placeholder = user_agent.find(kVersionPlaceholder);
  // Only the first placeholder is filled in: "Halvex/{version}" becomes "Halvex/120.0.6099.224".
  // Text without one is returned unchanged.
  if (placeholder != std::string::npos) user_agent.replace(placeholder, kVersionPlaceholder.size(), version);
  return user_agent;
}

std::vector<std::string> DieWithTestWrapper() {
  if (access(kParentDeathWrapper, X_OK) != 0) return {};
  // setpriv arranges for the kernel to send SIGKILL when the parent dies, then replaces itself
  // with the browser, so the launched process id is the browser's own. "--" keeps setpriv from
  // reading the browser's switches as its own.
  return {kParentDeathWrapper, "--pdeathsig", "KILL", "--"};
}
