/*
 * Posts into the shared queue and answers the sequence test from the calling thread's current
 * default, which needs no lock.
 */
#include "ostrel/base/threading/queue_task_runner.h"

#include "ostrel/base/threading/scoped_current_default.h"

namespace ostrel::internal {

bool QueueTaskRunner::PostDelayedTask(const Location& /*from_here*/, OnceClosure task, TimeDelta delay) {
  return queue_->Post(std::move(task), delay);
}

bool QueueTaskRunner::RunsTasksInCurrentSequence() const { return IsCurrentDefault(this); }

}  // namespace ostrel::internal
