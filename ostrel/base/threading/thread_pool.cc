/*
 * Keeps one process-wide Pool behind g_pool_mutex. Start builds it, and posts go through
 * PoolRunner, which copies out the shared runner under the lock; the task then waits in the queue
 * until a worker takes it. Sequenced runners are built on that same runner. Shutdown detaches the
 * pool before destroying it, so Start may be called again afterwards.
 */
#include "ostrel/base/threading/thread_pool.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ostrel/base/logging.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/threading/queue_task_runner.h"
#include "ostrel/base/threading/sequenced_pool_task_runner.h"
#include "ostrel/base/threading/task_queue.h"

namespace ostrel {

namespace {

// The workers share one queue; each takes the next ready task.
class Pool {
 public:
  Pool(const std::string& name, int workers)
      : queue_(std::make_shared<internal::TaskQueue>()),
        task_runner_(std::make_shared<internal::QueueTaskRunner>(queue_)) {
    for (int i = 0; i < workers; ++i)
      workers_.emplace_back(&Pool::WorkerMain, queue_, name + "Worker" + std::to_string(i));
  }

  ~Pool() {
    // Closing has to come before the joins: a worker leaves its loop only when Take returns an
    // empty closure, and until then join() would block.
    queue_->Close();
    for (std::thread& worker : workers_) worker.join();
    // Comes after the joins, so no worker is still taking tasks while the leftovers are dropped.
    queue_->Clear();
  }

  const std::shared_ptr<TaskRunner>& task_runner() const { return task_runner_; }

 private:
  static void WorkerMain(std::shared_ptr<internal::TaskQueue> queue, std::string name) {
    PlatformThread::SetName(name);
    while (OnceClosure task = queue->Take(/*may_block=*/true)) std::move(task).Run();
  }

  const std::shared_ptr<internal::TaskQueue> queue_;
  const std::shared_ptr<TaskRunner> task_runner_;
  std::vector<std::thread> workers_;
};

std::mutex g_pool_mutex;
std::unique_ptr<Pool> g_pool;

// Null when no pool runs.
std::shared_ptr<TaskRunner> PoolRunner() {
  std::lock_guard<std::mutex> lock(g_pool_mutex);
  return g_pool ? g_pool->task_runner() : nullptr;
}

}  // namespace

int ThreadPool::DefaultWorkerCount() {
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency() may return 0 when the count is unknown; the floor turns that into 3,
  // while 8 processors give 7.
  return std::max(3, processors - 1);
}

void ThreadPool::Start(const std::string& name, int workers) {
  CHECK(workers > 0) << "a thread pool needs workers";
  std::lock_guard<std::mutex> lock(g_pool_mutex);
  CHECK(!g_pool) << "the thread pool is already running";
  g_pool = std::make_unique<Pool>(name, workers);
}

void ThreadPool::Shutdown() {
  std::unique_ptr<Pool> pool;
  {
    std::lock_guard<std::mutex> lock(g_pool_mutex);
    // g_pool is null from here on, so later posts return false and a second Shutdown finds nothing
    // to destroy.
    pool = std::move(g_pool);
  }
  // Joined outside the lock: a finishing task may still post to the pool.
  pool.reset();
}

std::shared_ptr<SequencedTaskRunner> ThreadPool::CreateSequencedTaskRunner() {
  std::shared_ptr<TaskRunner> pool = PoolRunner();
  CHECK(pool) << "the thread pool is not running";
  return std::make_shared<internal::SequencedPoolTaskRunner>(std::move(pool));
}

bool ThreadPool::PostTask(const Location& from_here, OnceClosure task) {
  return PostDelayedTask(from_here, std::move(task), TimeDelta());
}

bool ThreadPool::PostDelayedTask(const Location& from_here, OnceClosure task, TimeDelta delay) {
  std::shared_ptr<TaskRunner> pool = PoolRunner();
  // Without a pool this returns false, and the task is destroyed unrun.
  return pool && pool->PostDelayedTask(from_here, std::move(task), delay);
}

}  // namespace ostrel
