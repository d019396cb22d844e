#ifndef OSTREL_BASE_THREADING_SEQUENCED_POOL_TASK_RUNNER_H_
#define OSTREL_BASE_THREADING_SEQUENCED_POOL_TASK_RUNNER_H_

#include <deque>
#include <memory>
#include <mutex>

#include "ostrel/base/threading/task_runner.h"

namespace ostrel::internal {

// Runs its tasks one at a time, in posting order, as tasks of a parallel
// `parent` runner: at most one of its tasks is queued on the parent at any
// time, and that one re-posts itself while work remains.
class SequencedPoolTaskRunner : public SequencedTaskRunner,
                                public std::enable_shared_from_this<SequencedPoolTaskRunner> {
 public:
  explicit SequencedPoolTaskRunner(std::shared_ptr<TaskRunner> parent) : parent_(std::move(parent)) {}

  bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

 private:
  bool Enqueue(OnceClosure task);
  void RunOne();
  // Hands the sequence to the parent; when it refuses, drops the queue.
  bool ScheduleOnParent();

  const std::shared_ptr<TaskRunner> parent_;
  std::mutex mutex_;
  std::deque<OnceClosure> queue_;
  bool scheduled_ = false;
};

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_SEQUENCED_POOL_TASK_RUNNER_H_
