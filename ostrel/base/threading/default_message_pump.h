#ifndef OSTREL_BASE_THREADING_DEFAULT_MESSAGE_PUMP_H_
#define OSTREL_BASE_THREADING_DEFAULT_MESSAGE_PUMP_H_

#include <memory>

#include "ostrel/base/threading/message_pump.h"
#include "ostrel/base/threading/task_queue.h"

namespace ostrel::internal {

// A pump over a plain task queue with a condition variable.
class DefaultMessagePump : public MessagePump {
 public:
  DefaultMessagePump();

  bool RunOneTask(bool may_block) override;
  void Shutdown() override;
  const std::shared_ptr<SingleThreadTaskRunner>& task_runner() const override { return task_runner_; }

 private:
  const std::shared_ptr<TaskQueue> queue_;
  const std::shared_ptr<SingleThreadTaskRunner> task_runner_;
};

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_DEFAULT_MESSAGE_PUMP_H_
