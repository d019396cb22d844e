#ifndef OSTREL_BASE_PROCESS_TERMINATION_STATUS_H_
#define OSTREL_BASE_PROCESS_TERMINATION_STATUS_H_

namespace ostrel {

// How a child process ended, or that it has not. The numbers are stable:
// callers store and describe them.
enum TerminationStatus {
  NORMAL_TERMINATION = 0,    // exit status 0
  ABNORMAL_TERMINATION = 1,  // non-zero exit status, or an end that cannot be told
  PROCESS_WAS_KILLED = 2,    // SIGINT, SIGKILL or SIGTERM
  PROCESS_CRASHED = 3,       // any other signal (SIGSEGV, SIGABRT, SIGHUP, ...)
  STILL_RUNNING = 4,
  LAUNCH_FAILED = 5,  // the process handle holds no process
};

}  // namespace ostrel

#endif  // OSTREL_BASE_PROCESS_TERMINATION_STATUS_H_
