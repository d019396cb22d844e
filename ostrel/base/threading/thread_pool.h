#ifndef OSTREL_BASE_THREADING_THREAD_POOL_H_
#define OSTREL_BASE_THREADING_THREAD_POOL_H_

#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/location.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/time.h"

namespace ostrel {

// The process-wide pool of worker threads for blocking work. Started once in
// main and shut down before main returns.
class ThreadPool {
 public:
  ThreadPool() = delete;

  // The platform's default: the number of processors less one, at least 3.
  static int DefaultWorkerCount();
  // Starts `workers` threads named after `name`. Not while a pool runs.
  static void Start(const std::string& name, int workers = DefaultWorkerCount());
  // Refuses new tasks, lets the workers finish the tasks that are due, joins
  // them and destroys the delayed tasks left. Runners made earlier refuse
  // tasks from then on.
  static void Shutdown();

  // A runner whose tasks run one at a time, in posting order, on the pool's
  // workers (not always the same one). Needs a started pool.
  static std::shared_ptr<SequencedTaskRunner> CreateSequencedTaskRunner();
  // Runs `task` on some worker, in parallel with other pool tasks.
  static bool PostTask(const Location& from_here, OnceClosure task);
  static bool PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay);
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_THREAD_POOL_H_
