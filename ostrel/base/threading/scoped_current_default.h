#ifndef OSTREL_BASE_THREADING_SCOPED_CURRENT_DEFAULT_H_
#define OSTREL_BASE_THREADING_SCOPED_CURRENT_DEFAULT_H_

#include <memory>

#include "ostrel/base/threading/task_runner.h"

namespace ostrel::internal {

// Makes `runner` what TaskRunner::GetCurrentDefault returns on this thread
// for the scope; the previous one comes back at its end.
class ScopedCurrentDefault {
 public:
  explicit ScopedCurrentDefault(const std::shared_ptr<TaskRunner>& runner);
  ScopedCurrentDefault(const ScopedCurrentDefault&) = delete;
  ScopedCurrentDefault& operator=(const ScopedCurrentDefault&) = delete;
  ~ScopedCurrentDefault();

 private:
  std::weak_ptr<TaskRunner> previous_;
  const TaskRunner* previous_raw_;
};

// Whether `runner` is the calling thread's current default; the test behind
// RunsTasksInCurrentSequence.
bool IsCurrentDefault(const TaskRunner* runner);

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_SCOPED_CURRENT_DEFAULT_H_
