#ifndef VELMORADRIVER_BROWSER_STOP_H_
#define VELMORADRIVER_BROWSER_STOP_H_

#include <sys/types.h>

#include <mutex>

#include "ostrel/base/files/scoped_fd.h"

// Lets the command thread end a session's browser while the session's own
// thread is busy with a command that waits on it. The browser's DevTools
// connection then closes, which ends every wait on it, and the session's
// thread goes on to the quit queued behind that command, which cleans up.
// Shared by the session and the command thread's record of it.
class BrowserStop {
 public:
  BrowserStop() = default;
  BrowserStop(const BrowserStop&) = delete;
  BrowserStop& operator=(const BrowserStop&) = delete;

  // On the session's thread, once the browser process `pid` runs. A pid
  // that is not positive arms nothing.
  void Arm(pid_t pid, bool detached);
  // On the session's thread, as the session begins to quit: the quit ends
  // the browser from then on, in its own way.
  void Disarm();
  // From any thread: kills the browser when armed, unless `spare_detached`
  // and the browser is a detached one. True when the signal went out.
  bool Fire(bool spare_detached);

 private:
  std::mutex lock_;
  // Names the browser process itself, never a process that reuses its id.
  ostrel::ScopedFd process_fd_;
  bool detached_ = false;
};

#endif  // VELMORADRIVER_BROWSER_STOP_H_
