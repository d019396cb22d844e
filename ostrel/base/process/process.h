#ifndef OSTREL_BASE_PROCESS_PROCESS_H_
#define OSTREL_BASE_PROCESS_PROCESS_H_

#include <sys/types.h>

#include <optional>

#include "ostrel/base/process/termination_status.h"
#include "ostrel/base/time.h"

namespace ostrel {

using ProcessId = pid_t;

// A child process of this one. Movable, not copyable. Once the child has
// ended, the first method that notices reaps it and keeps its status, so no
// zombie is left and a reused process id is never signalled. Destroying the
// handle never signals the child; it reaps one that has already ended.
class Process {
 public:
  static constexpr TimeDelta kDefaultTerminationWait = TimeDelta::FromSeconds(60);
  // The raw wait status reported for a child that was reaped elsewhere, so
  // that how it ended is unknown. Matches none of the W* status macros.
  static constexpr int kUnknownWaitStatus = -1;

  Process() = default;
  explicit Process(ProcessId pid);
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  // False for a handle that holds no process (a process id that is not
  // positive); such a handle is never signalled or waited for.
  bool IsValid() const { return pid_ > 0; }
  ProcessId Pid() const { return pid_; }

  // Sends SIGTERM. With `wait`, waits up to `kill_wait` for the child to end,
  // then sends SIGKILL and waits up to `kill_wait` again; true once it has
  // ended (and is reaped). Without `wait`, true when SIGTERM was delivered.
  // `exit_code` cannot be imposed on a signalled POSIX process and is unused.
  bool Terminate(int exit_code, bool wait, TimeDelta kill_wait = kDefaultTerminationWait);

  // Ends the whole process group that the child leads (its helpers too):
  // sends SIGKILL to the group until none of its processes runs. Only while
  // the child is not yet reaped, since its id then names that group alone,
  // never a reused one. True once the group is empty (the child is left
  // unreaped); false at `deadline`, or when the child leads no group of its
  // own or is reaped already.
  bool KillProcessGroup(TimeTicks deadline);

  // Waits up to `timeout` (TimeDelta::Max() for ever) for the child to end.
  // On true, `exit_code` (may be null) receives its exit status, 128 + the
  // signal number when a signal ended it, or -1 when that is unknown.
  bool WaitForExitWithTimeout(TimeDelta timeout, int* exit_code);

  // Does not block. `wait_status` (may be null) receives the raw wait status
  // (bits 8 to 15 hold the exit status) once the child has ended, else 0.
  TerminationStatus GetTerminationStatus(int* wait_status);

 private:
  // True once the child has ended; reaps it then.
  bool TryReap();
  bool WaitForReap(TimeDelta timeout);

  ProcessId pid_ = -1;
  std::optional<int> wait_status_;  // set once reaped
};

}  // namespace ostrel

#endif  // OSTREL_BASE_PROCESS_PROCESS_H_
