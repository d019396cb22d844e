/*
 * Signals, waits for and reaps a single child, with `wait_status_` as the state that ties the
 * methods together. While it is empty the child is unreaped and its id cannot be reused, so
 * signalling is allowed; once it is set, every method answers from it and none touches the id
 * again. TryReap is the non-blocking step that the others build on, and WaitForReap repeats it
 * until a deadline.
 */
#include "ostrel/base/process/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "ostrel/base/files/eintr.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/process/processes_with_argument.h"

namespace ostrel {
namespace {

// The shell's convention: a child ended by SIGKILL (9) reports 137.
constexpr int kSignalExitCodeBase = 128;
// Polling sleeps 1, 2, 4, 8, 16 and then 20 ms each time: a quick end is noticed quickly, and a
// long wait costs few wakeups.
constexpr TimeDelta kFirstPollInterval = TimeDelta::FromMilliseconds(1);
constexpr TimeDelta kMaxPollInterval = TimeDelta::FromMilliseconds(20);

// SIGINT, SIGKILL and SIGTERM are sent to end a process; any other signal
// that ended it counts as a crash.
TerminationStatus TerminationStatusFromWaitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status) == 0 ? NORMAL_TERMINATION : ABNORMAL_TERMINATION;
  // kUnknownWaitStatus ends up here, so a child reaped elsewhere counts as abnormal.
  if (!WIFSIGNALED(wait_status)) return ABNORMAL_TERMINATION;
  switch (WTERMSIG(wait_status)) {
    case SIGINT:
    case SIGKILL:
    case SIGTERM:
      return PROCESS_WAS_KILLED;
    default:
      return PROCESS_CRASHED;
  }
}

int ExitCodeFromWaitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return kSignalExitCodeBase + WTERMSIG(wait_status);
  return -1;
}

void SleepFor(TimeDelta delta) { std::this_thread::sleep_for(std::chrono::microseconds(delta.InMicroseconds())); }

}  // namespace

Process::Process(ProcessId pid) : pid_(pid) {}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), wait_status_(std::exchange(other.wait_status_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // A child that still runs is let go without a signal.
    if (IsValid()) TryReap();
    pid_ = std::exchange(other.pid_, -1);
    wait_status_ = std::exchange(other.wait_status_, std::nullopt);
  }
  return *this;
}

Process::~Process() {
  if (IsValid()) TryReap();
}

bool Process::TryReap() {
  if (wait_status_) return true;
  int status = 0;
  ProcessId result = RetryOnEintr([&] { return waitpid(pid_, &status, WNOHANG); });
  // Zero means that the child exists but has not changed state.
  if (result == 0) return false;
  if (result == pid_) {
    wait_status_ = status;
    return true;
  }
  // ECHILD: not (or no longer) our child; it is gone for us either way.
  if (errno != ECHILD) LOG(WARNING) << "Error waiting for process " << pid_;
  // Storing a value even here marks the child as ended, so later calls neither wait for nor signal
  // an id that may be reused.
  wait_status_ = kUnknownWaitStatus;
  return true;
}

bool Process::WaitForReap(TimeDelta timeout) {
  if (timeout.is_max() && !wait_status_) {
    int status = 0;
    if (RetryOnEintr([&] { return waitpid(pid_, &status, 0); }) == pid_) {
      wait_status_ = status;
      return true;
    }
    // The blocking wait failed; TryReap asks again and records the unknown status if the child is
    // not ours.
    return TryReap();
  }
  const TimeTicks deadline = TimeTicks::Now() + timeout;
  TimeDelta interval = kFirstPollInterval;
  for (;;) {
    // Tried before the clock is looked at, so a zero timeout still notices a child that has ended.
    if (TryReap()) return true;
    TimeDelta remaining = deadline - TimeTicks::Now();
    if (!remaining.is_positive()) return false;
    // Never sleeps past the deadline: with 3 ms left and an interval of 4 ms it sleeps 3 ms, then
    // tries once more.
    SleepFor(std::min(interval, remaining));
    interval = std::min(interval * 2, kMaxPollInterval);
  }
}

bool Process::Terminate(int /*exit_code*/, bool wait, TimeDelta kill_wait) {
  if (!IsValid()) return false;
  if (TryReap()) return true;  // already ended: its id may belong to another process soon
  if (kill(pid_, SIGTERM) != 0) return errno == ESRCH;
  if (!wait) return true;
  if (WaitForReap(kill_wait)) return true;
  LOG(WARNING) << "Process " << pid_ << " did not end on SIGTERM; sending SIGKILL";
  if (kill(pid_, SIGKILL) != 0 && errno != ESRCH) return false;
  return WaitForReap(kill_wait);
}

bool Process::KillProcessGroup(TimeTicks deadline) {
  // Without a group of its own the child's id names no group it leads, and the negative id below
  // would miss it or hit others.
  if (!IsValid() || wait_status_ || getpgid(pid_) != pid_) return false;
  TimeDelta interval = kFirstPollInterval;
  // Zombies do not count as live, so the loop can end although the leader itself stays unreaped.
  while (!FindLiveProcessesInGroup(pid_).empty()) {
    if (TimeTicks::Now() >= deadline) return false;
    // Again each time: a helper that was being forked may have missed it.
    kill(-pid_, SIGKILL);
    SleepFor(interval);
    interval = std::min(interval * 2, kMaxPollInterval);
  }
  return true;
}

bool Process::WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) {
  if (!IsValid() || !WaitForReap(timeout)) return false;
  // Left untouched when the wait fails.
  if (exit_code) *exit_code = ExitCodeFromWaitStatus(*wait_status_);
  return true;
}

TerminationStatus Process::GetTerminationStatus(int* wait_status) {
  if (wait_status) *wait_status = 0;
  if (!IsValid()) return LAUNCH_FAILED;
  if (!TryReap()) return STILL_RUNNING;
  if (wait_status) *wait_status = *wait_status_;
  return TerminationStatusFromWaitStatus(*wait_status_);
}

}  // namespace ostrel
