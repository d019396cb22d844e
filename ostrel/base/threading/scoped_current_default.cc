#include "ostrel/base/threading/scoped_current_default.h"

namespace ostrel {

namespace {

// The raw pointer answers RunsTasksInCurrentSequence without touching the
// weak reference's count; the weak one hands out a counted runner.
struct CurrentDefault {
  std::weak_ptr<TaskRunner> runner;
  const TaskRunner* raw = nullptr;
};

CurrentDefault& Current() {
  thread_local CurrentDefault current;
  return current;
}

}  // namespace

std::shared_ptr<TaskRunner> TaskRunner::GetCurrentDefault() { return Current().runner.lock(); }

namespace internal {

ScopedCurrentDefault::ScopedCurrentDefault(const std::shared_ptr<TaskRunner>& runner)
    : previous_(Current().runner), previous_raw_(Current().raw) {
  Current().runner = runner;
  Current().raw = runner.get();
}

ScopedCurrentDefault::~ScopedCurrentDefault() {
  Current().runner = previous_;
  Current().raw = previous_raw_;
}

bool IsCurrentDefault(const TaskRunner* runner) { return runner != nullptr && Current().raw == runner; }

}  // namespace internal
}  // namespace ostrel
