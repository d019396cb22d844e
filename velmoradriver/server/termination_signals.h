#ifndef VELMORADRIVER_SERVER_TERMINATION_SIGNALS_H_
#define VELMORADRIVER_SERVER_TERMINATION_SIGNALS_H_

#include <atomic>
#include <memory>
#include <thread>

#include "ostrel/base/callback.h"
#include "ostrel/base/threading/task_runner.h"

// Keeps SIGTERM and SIGINT from ending the process on the spot: the browsers
// of the sessions live in process groups of their own, so a driver killed by
// its default action would leave them and their profiles behind. Call before
// any thread starts, so that every thread inherits the blocked mask and only
// the watcher takes the signals.
void BlockTerminationSignals();

// Waits on a thread of its own for SIGTERM or SIGINT and posts `on_signal` to
// `task_runner` once for each signal that arrives. The signals must have been
// blocked with BlockTerminationSignals.
class TerminationSignalWatcher {
 public:
  TerminationSignalWatcher(std::shared_ptr<ostrel::SingleThreadTaskRunner> task_runner,
                           ostrel::RepeatingClosure on_signal);
  TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
  TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;
  // Ends the waiting thread; signals that arrive later stay pending.
  ~TerminationSignalWatcher();

 private:
  void Wait();

  const std::shared_ptr<ostrel::SingleThreadTaskRunner> task_runner_;
  const ostrel::RepeatingClosure on_signal_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

#endif  // VELMORADRIVER_SERVER_TERMINATION_SIGNALS_H_
