#include "velmoradriver/desktop_launch_options.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "ostrel/base/files/eintr.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/driver_options.h"

namespace {

constexpr int kBrowserPipeIn = 3;
constexpr int kBrowserPipeOut = 4;

// A close-on-exec pipe: the launch hands its browser end over explicitly,
// and no other child inherits it.
bool MakePipe(ostrel::ScopedFd* read_end, ostrel::ScopedFd* write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end->reset(fds[0]);
  write_end->reset(fds[1]);
  return true;
}

// The browser's standard error reaches the driver's only when the driver
// logs verbosely or shows the browser's logs.
bool KeepBrowserStderr() {
  return DriverHasOption("verbose") || DriverHasOption("enable-halvex-logs") ||
         GetDriverOptionValue("log-level") == "ALL";
}

}  // namespace

Status PrepareDesktopLaunchOptions(const Capabilities& capabilities, ostrel::CommandLine* command,
                                   DesktopLaunchOptions* launch) {
  ostrel::EnvironmentMap additions;
  if (!capabilities.minidump_path.empty()) {
    LOG(INFO) << "Minidump generation specified. Will save dumps to: " << capabilities.minidump_path;
    additions["HALVEX_HEADLESS"] = "1";
    additions["BREAKPAD_DUMP_LOCATION"] = capabilities.minidump_path;
    if (!command->HasSwitch("enable-crash-reporter-for-testing"))
      command->AppendSwitch("enable-crash-reporter-for-testing");
  }
  if (!capabilities.log_path.empty()) additions["HALVEX_LOG_FILE"] = capabilities.log_path;
  if (!additions.empty()) {
    ostrel::EnvironmentMap environment = ostrel::GetCurrentEnvironment();
    for (auto& [name, value] : additions) environment[name] = std::move(value);
    launch->options.environment = std::move(environment);
  }

  // A group of its own lets the browser outlive the driver when detached,
  // and lets quit end it with all its helpers. Unless detached, it ends when
  // the session's thread, which launches it, ends: also when the driver is
  // killed.
  launch->options.new_process_group = true;
  launch->options.parent_death_signal = capabilities.detach ? 0 : SIGTERM;

  if (capabilities.switches.HasSwitch("remote-debugging-pipe")) {
    // The first pipe carries what the browser writes on its descriptor 4,
    // the second what it reads on its descriptor 3.
    ostrel::ScopedFd browser_reads, browser_writes;
    if (!MakePipe(&launch->pipe_from_browser, &browser_writes) || !MakePipe(&browser_reads, &launch->pipe_to_browser))
      return Status(kUnknownError, "cannot set up pipe");
    launch->options.fds_to_remap.emplace_back(browser_reads.get(), kBrowserPipeIn);
    launch->options.fds_to_remap.emplace_back(browser_writes.get(), kBrowserPipeOut);
    launch->browser_fds.push_back(std::move(browser_reads));
    launch->browser_fds.push_back(std::move(browser_writes));
  }

  if (!KeepBrowserStderr()) {
    ostrel::ScopedFd dev_null(ostrel::RetryOnEintr([] { return open("/dev/null", O_WRONLY | O_CLOEXEC); }));
    if (!dev_null.is_valid()) return Status(kUnknownError, "couldn't open /dev/null");
    launch->options.fds_to_remap.emplace_back(dev_null.get(), STDERR_FILENO);
    launch->browser_fds.push_back(std::move(dev_null));
  }
  return Status(kOk);
}
