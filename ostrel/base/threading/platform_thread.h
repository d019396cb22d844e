#ifndef OSTREL_BASE_THREADING_PLATFORM_THREAD_H_
#define OSTREL_BASE_THREADING_PLATFORM_THREAD_H_

#include <sys/types.h>

#include <string>

#include "ostrel/base/time.h"

namespace ostrel {

using PlatformThreadId = pid_t;

class PlatformThread {
 public:
  PlatformThread() = delete;

  static void Sleep(TimeDelta duration);
  // The kernel's id of the calling thread (as shown by ps and in logs).
  static PlatformThreadId CurrentId();
  // Names the calling thread for debuggers and ps; the OS keeps at most 15
  // characters, so longer names are cut there.
  static void SetName(const std::string& name);
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_PLATFORM_THREAD_H_
