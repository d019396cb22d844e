#include "tests/support/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/system/environment.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"

namespace {

constexpr char kBrowserVariable[] = "VELMORA_TEST_BROWSER";
constexpr char kBrowserName[] = "chromium";
constexpr ostrel::TimeDelta kVersionWait = ostrel::TimeDelta::FromSeconds(30);
constexpr ostrel::TimeDelta kStartWait = ostrel::TimeDelta::FromSeconds(60);
constexpr ostrel::TimeDelta kPollInterval = ostrel::TimeDelta::FromMilliseconds(50);
constexpr ostrel::TimeDelta kTerminationWait = ostrel::TimeDelta::FromSeconds(10);
// Ends the browser with the test process even when the test crashes or is
// killed, where no destructor runs.
constexpr char kParentDeathWrapper[] = "/usr/bin/setpriv";
constexpr char kOutputFileName[] = "browser-output.log";
constexpr size_t kOutputTailSize = 2000;

std::optional<std::string> FindBrowser() {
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
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + wait;
  std::string text;
  char buffer[4096];
  while (true) {
    const ostrel::TimeDelta remaining = deadline - ostrel::TimeTicks::Now();
    pollfd poll_fd{fd, POLLIN, 0};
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
    bool numeric = parts.size() == 4;
    for (std::string_view part : parts) {
      unsigned value;
      numeric = numeric && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0])) &&
                ostrel::StringToUint(part, &value);
    }
    if (numeric) return std::string(word);
  }
  return std::nullopt;
}

testing::AssertionResult ReadVersion(const std::string& browser, std::string* version) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return testing::AssertionFailure() << "pipe2 failed";
  ostrel::LaunchOptions options;
  options.fds_to_remap = {{fds[1], STDOUT_FILENO}};
  ostrel::Process process = ostrel::LaunchProcess({browser, "--version"}, options);
  close(fds[1]);
  const std::string output = process.IsValid() ? ReadAll(fds[0], kVersionWait) : std::string();
  close(fds[0]);
  if (!process.IsValid()) return testing::AssertionFailure() << "cannot start " << browser;
  if (!process.WaitForExitWithTimeout(kTerminationWait, nullptr)) process.Terminate(0, true, kTerminationWait);
  std::optional<std::string> found = FindFourPartVersion(output);
  if (!found) return testing::AssertionFailure() << browser << " --version printed no version: " << output;
  *version = *found;
  return testing::AssertionSuccess();
}

}  // namespace

HeadlessBrowser::HeadlessBrowser() = default;

HeadlessBrowser::~HeadlessBrowser() {
  // The browser ends its own helper processes when it is asked to quit.
  if (process_.IsValid()) process_.Terminate(0, true, kTerminationWait);
}

testing::AssertionResult HeadlessBrowser::Start() {
  std::optional<std::string> browser = FindBrowser();
  if (!browser)
    return testing::AssertionFailure() << "no " << kBrowserName << " on PATH and " << kBrowserVariable << " is not set";
  testing::AssertionResult version = ReadVersion(*browser, &version_);
  if (!version) return version;
  if (!profile_.CreateUnique()) return testing::AssertionFailure() << "cannot make a profile directory";
  user_agent_ =
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/" + version_ + " Safari/537.36";

  std::vector<std::string> argv = {*browser,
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
  if (access(kParentDeathWrapper, X_OK) == 0)
    argv.insert(argv.begin(), {kParentDeathWrapper, "--pdeathsig", "KILL", "--"});

  // The browser writes to a file of its own, not to the test's output: an
  // orphaned browser holding the test runner's pipes would keep it waiting.
  const ostrel::FilePath output_file = profile_.GetPath().Append(kOutputFileName);
  const int output = open(output_file.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (output < 0) return testing::AssertionFailure() << "cannot open " << output_file.value();
  ostrel::LaunchOptions options;
  options.new_process_group = true;
  options.fds_to_remap = {{output, STDOUT_FILENO}, {output, STDERR_FILENO}};
  process_ = ostrel::LaunchProcess(argv, options);
  close(output);
  if (!process_.IsValid()) return testing::AssertionFailure() << "cannot start " << *browser;
  testing::AssertionResult started = WaitForDevToolsActivePort();
  if (!started) {
    std::string text;
    ostrel::ReadFileToString(output_file, &text);
    if (text.size() > kOutputTailSize) text.erase(0, text.size() - kOutputTailSize);
    started << "\nbrowser output:\n" << text;
  }
  return started;
}

testing::AssertionResult HeadlessBrowser::WaitForDevToolsActivePort() {
  // Two lines: the port, then the path of the browser's WebSocket.
  const ostrel::FilePath file = profile_.GetPath().Append("DevToolsActivePort");
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kStartWait;
  while (ostrel::TimeTicks::Now() < deadline) {
    std::string contents;
    if (ostrel::ReadFileToString(file, &contents)) {
      std::vector<std::string> lines =
          ostrel::SplitString(contents, "\n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
      if (lines.size() >= 2 && ostrel::StringToInt(lines[0], &port_) && port_ > 0) {
        browser_websocket_url_ = "ws://127.0.0.1:" + lines[0] + lines[1];
        return testing::AssertionSuccess();
      }
    }
    if (process_.GetTerminationStatus(nullptr) != ostrel::STILL_RUNNING)
      return testing::AssertionFailure() << "the browser ended before it opened its DevTools port";
    ostrel::PlatformThread::Sleep(kPollInterval);
  }
  return testing::AssertionFailure() << "no DevTools port within " << kStartWait.InSeconds() << " s";
}
