#ifndef OSTREL_BASE_THREADING_QUEUE_TASK_RUNNER_H_
#define OSTREL_BASE_THREADING_QUEUE_TASK_RUNNER_H_

#include <memory>

#include "ostrel/base/threading/task_queue.h"
#include "ostrel/base/threading/task_runner.h"

namespace ostrel::internal {

// A runner that posts into a TaskQueue; it runs in the current sequence where
// it is the current default (on the thread that consumes the queue).
class QueueTaskRunner : public SingleThreadTaskRunner {
 public:
  explicit QueueTaskRunner(std::shared_ptr<TaskQueue> queue) : queue_(std::move(queue)) {}

  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

 private:
  const std::shared_ptr<TaskQueue> queue_;
};

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_QUEUE_TASK_RUNNER_H_
