/*
 * Keeps a private queue in front of a parallel parent. A post that finds the sequence idle
 * schedules RunOne there; RunOne runs one task and schedules itself again while tasks are left, so
 * two never overlap. The mutex is not held while a task runs.
 */
#include "ostrel/base/threading/sequenced_pool_task_runner.h"

#include <utility>

#include "ostrel/base/threading/scoped_current_default.h"

namespace ostrel::internal {

bool SequencedPoolTaskRunner::PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) {
  if (!delay.is_positive()) return Enqueue(std::move(task));
  // The parent keeps the delay; the task joins the sequence when due.
  return parent_->PostDelayedTask(
      from_here, [self = shared_from_this(), task = std::move(task)]() mutable { self->Enqueue(std::move(task)); },
      delay);
}

bool SequencedPoolTaskRunner::RunsTasksInCurrentSequence() const { return IsCurrentDefault(this); }

bool SequencedPoolTaskRunner::Enqueue(OnceClosure task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
    if (scheduled_) return true;
    scheduled_ = true;
  }
  return ScheduleOnParent();
}

void SequencedPoolTaskRunner::RunOne() {
  OnceClosure task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  {
    ScopedCurrentDefault current(shared_from_this());
    std::move(task).Run();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // scheduled_ stayed true during the task, so tasks posted meanwhile only joined the queue and
    // are noticed here.
    if (queue_.empty()) {
      scheduled_ = false;
      return;
    }
  }
  ScheduleOnParent();
}

bool SequencedPoolTaskRunner::ScheduleOnParent() {
  if (parent_->PostTask(FROM_HERE, [self = shared_from_this()] { self->RunOne(); })) return true;
  // Declared before the lock, so the dropped tasks die after it is released and their destructors
  // may post here again.
  std::deque<OnceClosure> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(queue_);
  scheduled_ = false;
  return false;
}

}  // namespace ostrel::internal
