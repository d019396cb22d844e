#ifndef OSTREL_BASE_THREADING_TASK_QUEUE_H_
#define OSTREL_BASE_THREADING_TASK_QUEUE_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <queue>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/base/time.h"

namespace ostrel::internal {

// A thread-safe queue of tasks for one or more consumers. Ready tasks leave
// in posting order; delayed tasks become ready ordered by due time, then by
// posting order.
class TaskQueue {
 public:
  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;
  ~TaskQueue();

  // False once closed; the task is then destroyed before returning.
  bool Post(OnceClosure task, TimeDelta delay);
  // The next ready task. When none is ready: waits for one if `may_block`
  // and the queue is open; otherwise returns a null closure.
  OnceClosure Take(bool may_block);
  // Refuses further tasks and wakes waiting consumers; queued tasks stay
  // takeable.
  void Close();
  // Destroys every queued task (outside the queue's lock, so that their
  // destructors may post).
  void Clear();

 private:
  struct DelayedTask {
    TimeTicks run_time;
    uint64_t sequence;
    // Mutable so that a task can be moved out of the heap's top.
    mutable OnceClosure task;
    bool operator>(const DelayedTask& o) const {
      return run_time != o.run_time ? run_time > o.run_time : sequence > o.sequence;
    }
  };

  // With the mutex held.
  void PromoteDueTasks(TimeTicks now);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<OnceClosure> ready_;
  std::priority_queue<DelayedTask, std::vector<DelayedTask>, std::greater<>> delayed_;
  uint64_t next_sequence_ = 0;
  bool closed_ = false;
};

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_TASK_QUEUE_H_
