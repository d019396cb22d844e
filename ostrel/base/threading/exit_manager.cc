#include "ostrel/base/threading/exit_manager.h"

#include <utility>

#include "ostrel/base/logging.h"

namespace ostrel {

namespace {
// Registration may come from any thread; the manager's own mutex guards its
// list, this one guards which manager exists.
std::mutex g_manager_mutex;
ExitManager* g_manager = nullptr;
}  // namespace

ExitManager::ExitManager() {
  std::lock_guard<std::mutex> lock(g_manager_mutex);
  CHECK(!g_manager) << "only one ExitManager may exist";
  g_manager = this;
}

ExitManager::~ExitManager() {
  RunCallbacks();
  std::lock_guard<std::mutex> lock(g_manager_mutex);
  g_manager = nullptr;
}

void ExitManager::RegisterCallback(OnceClosure callback) {
  std::lock_guard<std::mutex> lock(g_manager_mutex);
  CHECK(g_manager) << "ExitManager::RegisterCallback without an ExitManager";
  std::lock_guard<std::mutex> list_lock(g_manager->mutex_);
  g_manager->callbacks_.push_back(std::move(callback));
}

// A callback may register further ones; they run too, before the older ones.
void ExitManager::RunCallbacks() {
  for (;;) {
    OnceClosure callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (callbacks_.empty()) return;
      callback = std::move(callbacks_.back());
      callbacks_.pop_back();
    }
    std::move(callback).Run();
  }
}

}  // namespace ostrel
