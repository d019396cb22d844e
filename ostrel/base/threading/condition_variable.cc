#include "ostrel/base/threading/condition_variable.h"

#include "ostrel/base/threading/wait_duration.h"

namespace ostrel {

// The caller holds the lock; the wait borrows it and hands it back held.
void ConditionVariable::Wait() {
  std::unique_lock<std::mutex> lock(lock_->mutex_, std::adopt_lock);
  cv_.wait(lock);
  lock.release();
}

void ConditionVariable::TimedWait(TimeDelta max_time) {
  if (!max_time.is_positive()) return;
  std::unique_lock<std::mutex> lock(lock_->mutex_, std::adopt_lock);
  cv_.wait_for(lock, internal::ToWaitDuration(max_time));
  lock.release();
}

}  // namespace ostrel
