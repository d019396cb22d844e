/*
 * One mutex guards a deque of ready tasks and a heap of delayed ones. Take moves due tasks to the
 * back of the deque and hands out its front, or sleeps until a post, a close or the earliest due
 * time.
 */
#include "ostrel/base/threading/task_queue.h"

#include <utility>

#include "ostrel/base/threading/wait_duration.h"

namespace ostrel::internal {

TaskQueue::~TaskQueue() { Clear(); }

bool TaskQueue::Post(OnceClosure task, TimeDelta delay) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;  // `task` dies on return, outside the lock
    if (delay.is_positive())
      delayed_.push(DelayedTask{TimeTicks::Now() + delay, next_sequence_++, std::move(task)});
    else
      ready_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void TaskQueue::PromoteDueTasks(TimeTicks now) {
  while (!delayed_.empty() && delayed_.top().run_time <= now) {
    ready_.push_back(std::move(delayed_.top().task));
    delayed_.pop();
  }
}

OnceClosure TaskQueue::Take(bool may_block) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    TimeTicks now = TimeTicks::Now();
    PromoteDueTasks(now);
    if (!ready_.empty()) {
      OnceClosure task = std::move(ready_.front());
      ready_.pop_front();
      return task;
    }
    // Tested after ready_, so a closed queue still gives out its ready tasks but does not wait for
    // delayed ones.
    if (closed_ || !may_block) return OnceClosure();
    // With the earliest task due in 20 ms this sleeps at most about that long; each wakeup, even a
    // spurious one, checks everything again.
    if (delayed_.empty())
      wake_.wait(lock);
    else
      wake_.wait_for(lock, ToWaitDuration(delayed_.top().run_time - now));
  }
}

void TaskQueue::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
}

void TaskQueue::Clear() {
  std::deque<OnceClosure> ready;
  decltype(delayed_) delayed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(ready_);
    delayed.swap(delayed_);
  }
}

}  // namespace ostrel::internal
