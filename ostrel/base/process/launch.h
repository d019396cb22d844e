#ifndef OSTREL_BASE_PROCESS_LAUNCH_H_
#define OSTREL_BASE_PROCESS_LAUNCH_H_

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/process/process.h"

namespace ostrel {

using EnvironmentMap = std::map<std::string, std::string>;

struct LaunchOptions {
  // The child's whole environment. Unset, the child inherits this process's
  // environment. This process's own environment is never changed.
  std::optional<EnvironmentMap> environment;
  // (descriptor in this process, descriptor number in the child). Every
  // other descriptor above 2 is closed in the child, and standard input is
  // "/dev/null" unless descriptor 0 is remapped.
  std::vector<std::pair<int, int>> fds_to_remap;
  // The child leads a process group of its own, so that signals sent to this
  // process's group (a terminal's Ctrl-C) do not reach it.
  bool new_process_group = false;
  // Sent to the child when the thread that launched it ends, or the whole
  // process with it, even when killed (0: none). It reaches only the child
  // itself, and survives its exec.
  int parent_death_signal = 0;
};

// This process's environment, as a start for a child's explicit one. Reads
// the variables as they are now.
EnvironmentMap GetCurrentEnvironment();

// Starts argv[0] (a path; no PATH search) with `argv` as its arguments. The
// child starts with default signal dispositions and an empty signal mask.
// Returns an invalid Process when it cannot be started.
Process LaunchProcess(const std::vector<std::string>& argv, const LaunchOptions& options);

}  // namespace ostrel

#endif  // OSTREL_BASE_PROCESS_LAUNCH_H_
