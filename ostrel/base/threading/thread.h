#ifndef OSTREL_BASE_THREADING_THREAD_H_
#define OSTREL_BASE_THREADING_THREAD_H_

#include <memory>
#include <string>
#include <thread>

#include "ostrel/base/threading/io_context.h"
#include "ostrel/base/threading/message_pump_type.h"
#include "ostrel/base/threading/task_runner.h"

namespace ostrel {

class RunLoop;
namespace internal {
class MessagePump;
}  // namespace internal

// A named thread that runs the tasks posted to its task runner, in posting
// order, until it is stopped. Start, Stop and the destructor belong to the
// owning thread; the task runner may be used from anywhere.
class Thread {
 public:
  struct Options {
    MessagePumpType message_pump_type = MessagePumpType::DEFAULT;
  };

  explicit Thread(std::string name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Stops the thread.
  ~Thread();

  bool Start();
  // False when the thread was started before or the OS refuses a new thread.
  bool StartWithOptions(const Options& options);
  // Runs every task posted before this call, then joins the thread. Tasks
  // posted later, and delayed tasks not yet due, are destroyed without
  // running; posting to a stopped thread fails. Not from the thread itself.
  void Stop();

  // Null before Start; after Stop it still exists but refuses tasks.
  std::shared_ptr<SingleThreadTaskRunner> task_runner() const { return task_runner_; }
  // The full name; the OS-level name is cut to what the OS allows.
  const std::string& thread_name() const { return name_; }
  bool IsRunning() const { return thread_.joinable(); }
  // The io_context of a running IO thread; null for other pumps or when not
  // running.
  boost::asio::io_context* io_context() const;

 private:
  void ThreadMain();
  // Runs on the thread, as its last task.
  void QuitThreadLoop();

  const std::string name_;
  std::unique_ptr<internal::MessagePump> pump_;
  std::shared_ptr<SingleThreadTaskRunner> task_runner_;
  // The thread's outermost loop; touched only on the thread.
  RunLoop* run_loop_ = nullptr;
  std::thread thread_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_THREAD_H_
