#ifndef OSTREL_BASE_THREADING_CONDITION_VARIABLE_H_
#define OSTREL_BASE_THREADING_CONDITION_VARIABLE_H_

#include <condition_variable>

#include "ostrel/base/threading/lock.h"
#include "ostrel/base/time.h"

namespace ostrel {

// A condition variable over a caller's Lock, which must be held around every
// Wait and TimedWait. Wake-ups may be spurious: test the condition again.
class ConditionVariable {
 public:
  explicit ConditionVariable(Lock* user_lock) : lock_(user_lock) {}
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  void Wait();
  // Waits at most `max_time`; a non-positive time does not wait.
  void TimedWait(TimeDelta max_time);
  void Signal() { cv_.notify_one(); }
  void Broadcast() { cv_.notify_all(); }

 private:
  Lock* lock_;
  std::condition_variable cv_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_CONDITION_VARIABLE_H_
