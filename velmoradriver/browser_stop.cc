#include "velmoradriver/browser_stop.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ostrel/base/logging.h"

// The pidfd calls are made as system calls: this system's C library declares
// their wrappers without C linkage.

void BrowserStop::Arm(pid_t pid, bool detached) {
  if (pid <= 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  process_fd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  detached_ = detached;
}

void BrowserStop::Disarm() {
  std::lock_guard<std::mutex> hold(lock_);
  process_fd_.reset();
}

bool BrowserStop::Fire(bool spare_detached) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!process_fd_.is_valid() || (spare_detached && detached_)) return false;
  LOG(WARNING) << "Ending the browser of a session whose command does not end";
  const bool sent = syscall(SYS_pidfd_send_signal, process_fd_.get(), SIGKILL, nullptr, 0) == 0;
  process_fd_.reset();
  return sent;
}
