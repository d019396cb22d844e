#ifndef OSTREL_BASE_PROCESS_PROCESSES_WITH_ARGUMENT_H_
#define OSTREL_BASE_PROCESS_PROCESSES_WITH_ARGUMENT_H_

#include <string_view>
#include <vector>

#include "ostrel/base/process/process.h"

namespace ostrel {

// The processes of this machine one of whose command-line arguments is
// exactly `argument`, read from /proc. Processes that end while they are
// read, and ended ones not yet reaped, are left out.
std::vector<ProcessId> FindProcessesWithArgument(std::string_view argument);

// The processes of process group `group` that have not ended, read from
// /proc the same way.
std::vector<ProcessId> FindLiveProcessesInGroup(ProcessId group);

}  // namespace ostrel

#endif  // OSTREL_BASE_PROCESS_PROCESSES_WITH_ARGUMENT_H_
