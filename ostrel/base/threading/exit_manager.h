#ifndef OSTREL_BASE_THREADING_EXIT_MANAGER_H_
#define OSTREL_BASE_THREADING_EXIT_MANAGER_H_

#include <mutex>
#include <vector>

#include "ostrel/base/callback.h"

namespace ostrel {

// Runs clean-up callbacks when main's scope ends. Make exactly one, on the
// stack of main; its destructor runs the registered callbacks, the last
// registered first.
class ExitManager {
 public:
  ExitManager();
  ExitManager(const ExitManager&) = delete;
  ExitManager& operator=(const ExitManager&) = delete;
  ~ExitManager();

  // From any thread, while the ExitManager exists.
  static void RegisterCallback(OnceClosure callback);

 private:
  void RunCallbacks();

  std::mutex mutex_;
  std::vector<OnceClosure> callbacks_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_EXIT_MANAGER_H_
