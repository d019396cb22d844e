#ifndef OSTREL_BASE_THREADING_IO_MESSAGE_PUMP_H_
#define OSTREL_BASE_THREADING_IO_MESSAGE_PUMP_H_

#include <memory>

#include "ostrel/base/threading/message_pump.h"

namespace ostrel::internal {

// A pump over an asio io_context: tasks are posted handlers, delayed tasks
// wait on steady timers, and sockets bound to the context run alongside.
// The context outlives the thread's exit (and its thread-local values) and
// goes with the pump; handlers still queued are destroyed with it.
class IoMessagePump : public MessagePump {
 public:
  IoMessagePump();
  ~IoMessagePump() override;

  bool RunOneTask(bool may_block) override;
  void Shutdown() override;
  const std::shared_ptr<SingleThreadTaskRunner>& task_runner() const override { return task_runner_; }
  boost::asio::io_context* io_context() const override;

 public:
  class Core;

 private:
  const std::shared_ptr<Core> core_;
  const std::shared_ptr<SingleThreadTaskRunner> task_runner_;
};

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_IO_MESSAGE_PUMP_H_
