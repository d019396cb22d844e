#ifndef OSTREL_BASE_THREADING_THREAD_TASK_EXECUTOR_H_
#define OSTREL_BASE_THREADING_THREAD_TASK_EXECUTOR_H_

#include <memory>

#include "ostrel/base/threading/task_runner.h"

namespace ostrel {

namespace internal {
class MessagePump;
class ScopedPumpBinding;
}  // namespace internal

// Gives the calling thread (typically main) a task queue with the default
// pump, so that RunLoop and TaskRunner::GetCurrentDefault work there. Tasks
// still queued when it is destroyed are destroyed without running, and the
// runner refuses tasks from then on.
class ThreadTaskExecutor {
 public:
  ThreadTaskExecutor();
  ThreadTaskExecutor(const ThreadTaskExecutor&) = delete;
  ThreadTaskExecutor& operator=(const ThreadTaskExecutor&) = delete;
  ~ThreadTaskExecutor();

  std::shared_ptr<SingleThreadTaskRunner> task_runner() const;

 private:
  std::unique_ptr<internal::MessagePump> pump_;
  std::unique_ptr<internal::ScopedPumpBinding> binding_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_THREAD_TASK_EXECUTOR_H_
