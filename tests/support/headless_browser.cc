/*
 * Runs a real browser for a test and takes it down again. Start finds the binary, reads its
 * version, makes the profile, launches the browser and then polls the profile for the port the
 * browser picked. The version comes before the launch because the user agent on the command line
 * is built from it. Output goes to a log in the profile, whose tail is added to the failure when
 * the port does not appear. The destructor ends the processes first and cleans up files after.
 */
#include "tests/support/headless_browser.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "tests/support/test_browser_binary.h"
#include "velmoradriver/halvex/browser_singleton_directory.h"

namespace {

constexpr ostrel::TimeDelta kStartWait = ostrel::TimeDelta::FromSeconds(60);
constexpr ostrel::TimeDelta kPollInterval = ostrel::TimeDelta::FromMilliseconds(50);
constexpr ostrel::TimeDelta kTerminationWait = ostrel::TimeDelta::FromSeconds(10);
constexpr char kOutputFileName[] = "browser-output.log";
constexpr size_t kOutputTailSize = 2000;

}  // namespace

HeadlessBrowser::HeadlessBrowser() = default;

HeadlessBrowser::~HeadlessBrowser() {
  if (!process_.IsValid()) return;
  // The profile goes only after every helper, or a late one writes it anew.
  // The whole group is ended while the browser is unreaped: the network
  // service names no profile on its command line, so no search finds it.
  process_.KillProcessGroup(ostrel::TimeTicks::Now() + kTerminationWait);
  process_.Terminate(0, true, kTerminationWait);
  // The path is passed on while profile_ still holds it: members are destroyed only after this
  // body has run. An empty path means this object has no profile left to clean up after.
  if (!profile_.GetPath().empty()) RemoveSingletonDirectory(profile_.GetPath());
}

testing::AssertionResult HeadlessBrowser::Start() {
  std::string browser;
  testing::AssertionResult found = FindTestBrowser(&browser);
  if (!found) return found;
  testing::AssertionResult version = ReadBrowserVersion(browser, &version_);
  if (!version) return version;
  // Made only once the binary and its version are known, so a missing browser fails before a
  // directory exists.
  if (!profile_.CreateUnique()) return testing::AssertionFailure() << "cannot make a profile directory";
  user_agent_ = HalvexUserAgent(version_);

  // Port 0 lets the browser take a free port, so browsers running side by side do not collide. It
  // writes its choice into the profile directory, where WaitForDevToolsActivePort looks for it.
  std::vector<std::string> argv = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--remote-debugging-port=0",
                                   "--user-data-dir=" + profile_.GetPath().value(),
                                   "--user-agent=" + user_agent_};
  // The browser's sandbox refuses to run as root.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  const std::vector<std::string> wrapper = DieWithTestWrapper();
  // The wrapper's words end in "--", so they must stand directly before the browser's path. An
  // empty wrapper leaves argv as it was.
  argv.insert(argv.begin(), wrapper.begin(), wrapper.end());

  // The browser writes to a file of its own, not to the test's output: an
  // orphaned browser holding the test runner's pipes would keep it waiting.
  const ostrel::FilePath output_file = profile_.GetPath().Append(kOutputFileName);
  const int output = open(output_file.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (output < 0) return testing::AssertionFailure() << "cannot open " << output_file.value();
  ostrel::LaunchOptions options;
  // The destructor's KillProcessGroup depends on this: helpers that stay in the browser's group
  // end with it, and the test runner is not in that group.
  options.new_process_group = true;
  options.fds_to_remap = {{output, STDOUT_FILENO}, {output, STDERR_FILENO}};
  process_ = ostrel::LaunchProcess(argv, options);
  // The child writes through its own descriptors 1 and 2, so this one is closed whether or not the
  // launch worked.
  close(output);
  if (!process_.IsValid()) return testing::AssertionFailure() << "cannot start " << browser;
  testing::AssertionResult started = WaitForDevToolsActivePort();
  if (!started) {
    std::string text;
    ostrel::ReadFileToString(output_file, &text);
    // Keeps the end of the log, where the reason for a failed start is likeliest: of 5000 bytes
    // the first 3000 are erased.
    if (text.size() > kOutputTailSize) text.erase(0, text.size() - kOutputTailSize);
    started << "\nbrowser output:\n" << text;
  }
  return started;
}

// Polls because the file appears some time after the launch. The wait ends when the port is read,
// when the browser has ended or when kStartWait has passed.
testing::AssertionResult HeadlessBrowser::WaitForDevToolsActivePort() {
  // Two lines: the port, then the path of the browser's WebSocket.
  const ostrel::FilePath file = profile_.GetPath().Append("DevToolsActivePort");
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kStartWait;
  while (ostrel::TimeTicks::Now() < deadline) {
    std::string contents;
    if (ostrel::ReadFileToString(file, &contents)) {
      std::vector<std::string> lines =
          ostrel::SplitString(contents, "\n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
      // The file may be read while it is still being written, so a missing second line or an
      // unusable port means "not yet" and the loop tries again.
      if (lines.size() >= 2 && ostrel::StringToInt(lines[0], &port_) && port_ > 0) {
        // The second line brings its own leading slash, so "41231" and "/devtools/browser/ab" are
        // joined without a separator.
        browser_websocket_url_ = "ws://127.0.0.1:" + lines[0] + lines[1];
        return testing::AssertionSuccess();
      }
    }
    // A browser that has ended will not write the file, so failing here saves the rest of the
    // minute.
    if (process_.GetTerminationStatus(nullptr) != ostrel::STILL_RUNNING)
      return testing::AssertionFailure() << "the browser ended before it opened its DevTools port";
    ostrel::PlatformThread::Sleep(kPollInterval);
  }
  return testing::AssertionFailure() << "no DevTools port within " << kStartWait.InSeconds() << " s";
}
