/*
 * Turns SIGTERM and SIGINT into posted tasks: the signals are blocked, and a watcher thread
 * collects them with sigwait until the destructor stops it.
 */
#include "velmoradriver/server/termination_signals.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

#include "ostrel/base/logging.h"

namespace {

sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

void BlockTerminationSignals() {
  const sigset_t signals = TerminationSignals();
  CHECK_EQ(pthread_sigmask(SIG_BLOCK, &signals, nullptr), 0);
}

TerminationSignalWatcher::TerminationSignalWatcher(std::shared_ptr<ostrel::SingleThreadTaskRunner> task_runner,
                                                   ostrel::RepeatingClosure on_signal)
    : task_runner_(std::move(task_runner)), on_signal_(std::move(on_signal)), thread_([this] { Wait(); }) {}

TerminationSignalWatcher::~TerminationSignalWatcher() {
  // Set before the signal is sent, so that the woken thread returns instead of posting on_signal_.
  stopping_ = true;
  // Wakes the waiting thread with a signal aimed at it alone.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void TerminationSignalWatcher::Wait() {
  const sigset_t signals = TerminationSignals();
  while (true) {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) continue;
    if (stopping_) return;
    // The task holds its own copy of the closure, so it can still run after the watcher is gone.
    task_runner_->PostTask(FROM_HERE, ostrel::OnceClosure([on_signal = on_signal_] { on_signal.Run(); }));
  }
}
