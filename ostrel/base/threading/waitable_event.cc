#include "ostrel/base/threading/waitable_event.h"

#include "ostrel/base/threading/wait_duration.h"

namespace ostrel {

WaitableEvent::WaitableEvent(ResetPolicy reset_policy, InitialState initial_state)
    : reset_policy_(reset_policy), signaled_(initial_state == InitialState::SIGNALED) {}

// Notifies with the mutex held: a waiter often owns the event on its stack
// and destroys it as soon as its wait returns, which cannot happen before
// the mutex is released here.
void WaitableEvent::Signal() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = true;
  // An automatic event releases one waiter only.
  if (reset_policy_ == ResetPolicy::AUTOMATIC)
    cv_.notify_one();
  else
    cv_.notify_all();
}

void WaitableEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

bool WaitableEvent::IsSignaled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return signaled_;
}

bool WaitableEvent::ConsumeSignal() {
  if (!signaled_) return false;
  if (reset_policy_ == ResetPolicy::AUTOMATIC) signaled_ = false;
  return true;
}

void WaitableEvent::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return ConsumeSignal(); });
}

bool WaitableEvent::TimedWait(TimeDelta wait_delta) {
  if (wait_delta.is_max()) {
    Wait();
    return true;
  }
  const TimeTicks deadline = TimeTicks::Now() + wait_delta;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (ConsumeSignal()) return true;
    TimeDelta remaining = deadline - TimeTicks::Now();
    if (!remaining.is_positive()) return false;
    cv_.wait_for(lock, internal::ToWaitDuration(remaining));
  }
}

}  // namespace ostrel
