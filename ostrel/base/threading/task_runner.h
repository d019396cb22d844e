#ifndef OSTREL_BASE_THREADING_TASK_RUNNER_H_
#define OSTREL_BASE_THREADING_TASK_RUNNER_H_

#include <memory>
#include <utility>

#include "ostrel/base/callback.h"
#include "ostrel/base/location.h"
#include "ostrel/base/time.h"

namespace ostrel {

// Runs posted tasks in posting order (delayed tasks once their delay is over).
// Thread-safe; shared through std::shared_ptr. A task that never runs (its
// runner stopped) is destroyed with what it carries.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;

  virtual bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) = 0;
  bool PostTask(const Location& from_here, OnceClosure task) {
    return PostDelayedTask(from_here, std::move(task), TimeDelta());
  }
  // True when called from the thread or sequence this runner runs tasks on.
  virtual bool RunsTasksInCurrentSequence() const = 0;

  // Destroys `object` in a task on this runner.
  template <typename T>
  bool DeleteSoon(const Location& from_here, std::unique_ptr<T> object) {
    return PostTask(from_here, OnceClosure([o = std::move(object)]() mutable { o.reset(); }));
  }

  // The runner of the thread or sequence running the calling task, or null.
  static std::shared_ptr<TaskRunner> GetCurrentDefault();
};

// The names the rest of the code uses for the kinds of runner; one
// interface serves them all.
using SequencedTaskRunner = TaskRunner;
using SingleThreadTaskRunner = TaskRunner;

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_TASK_RUNNER_H_
