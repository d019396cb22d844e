#ifndef VELMORADRIVER_DESKTOP_LAUNCH_OPTIONS_H_
#define VELMORADRIVER_DESKTOP_LAUNCH_OPTIONS_H_

#include <vector>

#include "ostrel/base/files/scoped_fd.h"
#include "ostrel/base/process/launch.h"
#include "velmoradriver/status.h"

namespace ostrel {
class CommandLine;
}  // namespace ostrel
struct Capabilities;

// How a desktop browser process is started beyond its command line.
struct DesktopLaunchOptions {
  ostrel::LaunchOptions options;
  // The descriptors that `options` hands to the browser (its ends of the
  // DevTools pipes, "/dev/null" as standard error); close them once the
  // browser has started.
  std::vector<ostrel::ScopedFd> browser_fds;
  // With "remote-debugging-pipe", the driver's ends: it would write to the
  // browser's descriptor 3 and read from its descriptor 4. DevTools traffic
  // goes over the HTTP port all the same; the ends are only kept open, since
  // closing them would close the browser's pipe.
  ostrel::ScopedFd pipe_to_browser;
  ostrel::ScopedFd pipe_from_browser;
};

// The environment, descriptors and process group for these capabilities; a
// minidump path also adds its switch to `command`.
Status PrepareDesktopLaunchOptions(const Capabilities& capabilities, ostrel::CommandLine* command,
                                   DesktopLaunchOptions* launch);

#endif  // VELMORADRIVER_DESKTOP_LAUNCH_OPTIONS_H_
