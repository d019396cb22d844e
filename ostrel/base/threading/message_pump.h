#ifndef OSTREL_BASE_THREADING_MESSAGE_PUMP_H_
#define OSTREL_BASE_THREADING_MESSAGE_PUMP_H_

#include <memory>

#include "ostrel/base/threading/io_context.h"
#include "ostrel/base/threading/scoped_current_default.h"
#include "ostrel/base/threading/task_runner.h"

namespace ostrel::internal {

// What runs one thread's tasks; RunLoop drives it on that thread.
class MessagePump {
 public:
  virtual ~MessagePump() = default;

  // Runs one task. When none is ready, waits for one if `may_block`, else
  // returns false; also false when the pump cannot run tasks any more.
  virtual bool RunOneTask(bool may_block) = 0;
  // On the pump's thread, once it is done: refuses further tasks and
  // destroys the queued ones (an IO pump destroys them with itself, after
  // the thread's exit).
  virtual void Shutdown() = 0;
  virtual const std::shared_ptr<SingleThreadTaskRunner>& task_runner() const = 0;
  virtual boost::asio::io_context* io_context() const { return nullptr; }

  // The pump bound to the calling thread, or null.
  static MessagePump* GetCurrent();
};

// Binds a pump to the calling thread for its scope: RunLoop, CurrentIoContext
// and TaskRunner::GetCurrentDefault find it.
class ScopedPumpBinding {
 public:
  explicit ScopedPumpBinding(MessagePump* pump);
  ScopedPumpBinding(const ScopedPumpBinding&) = delete;
  ScopedPumpBinding& operator=(const ScopedPumpBinding&) = delete;
  ~ScopedPumpBinding();

 private:
  MessagePump* const previous_;
  ScopedCurrentDefault current_default_;
};

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_MESSAGE_PUMP_H_
