#ifndef OSTREL_BASE_THREADING_RUN_LOOP_H_
#define OSTREL_BASE_THREADING_RUN_LOOP_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/weak_ptr.h"

namespace ostrel {

namespace internal {
class MessagePump;
}  // namespace internal

// Runs the calling thread's tasks until quit. Made, run and quit on a thread
// that has a pump: a Thread's own thread or a thread bound by a
// ThreadTaskExecutor. A RunLoop started from inside a task (nested) runs the
// thread's further tasks too, until it is quit; the outer loop then goes on.
class RunLoop {
 public:
  RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // Returns once Quit has been called (at once when it already was).
  void Run();
  // Runs the tasks that are ready, and those they make ready, then returns;
  // does not wait for delayed tasks. For tests.
  void RunUntilIdle();
  // On the loop's thread: Run returns after the current task.
  void Quit();
  // A closure that quits this loop; it may run on any thread, any number of
  // times, also after the loop is gone (then it does nothing).
  RepeatingClosure QuitClosure();

 private:
  static void QuitFromAnyThread(const std::shared_ptr<SingleThreadTaskRunner>& origin, WeakPtr<RunLoop> loop);

  internal::MessagePump* const pump_;
  const std::shared_ptr<SingleThreadTaskRunner> origin_;
  bool quit_called_ = false;
  WeakPtr<RunLoop> weak_self_;
  WeakPtrFactory<RunLoop> weak_factory_{this};
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_RUN_LOOP_H_
