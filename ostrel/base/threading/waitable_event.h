#ifndef OSTREL_BASE_THREADING_WAITABLE_EVENT_H_
#define OSTREL_BASE_THREADING_WAITABLE_EVENT_H_

#include <condition_variable>
#include <mutex>

#include "ostrel/base/time.h"

namespace ostrel {

// A flag one thread waits on and another raises. An AUTOMATIC event lowers
// itself again when it releases one waiter; a MANUAL one stays signalled
// until Reset.
class WaitableEvent {
 public:
  enum class ResetPolicy { MANUAL, AUTOMATIC };
  enum class InitialState { SIGNALED, NOT_SIGNALED };

  explicit WaitableEvent(ResetPolicy reset_policy = ResetPolicy::MANUAL,
                         InitialState initial_state = InitialState::NOT_SIGNALED);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  void Signal();
  void Reset();
  // Does not consume the signal of an AUTOMATIC event.
  bool IsSignaled();
  void Wait();
  // True when the event was signalled within `wait_delta` (a non-positive
  // delta only looks; TimeDelta::Max() waits without a limit).
  bool TimedWait(TimeDelta wait_delta);

 private:
  // With the mutex held: whether signalled, consuming an automatic signal.
  bool ConsumeSignal();

  const ResetPolicy reset_policy_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signaled_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_WAITABLE_EVENT_H_
