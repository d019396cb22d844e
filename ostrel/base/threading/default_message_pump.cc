/*
 * Runs tasks one at a time from a queue that the pump shares with its task runner.
 */
#include "ostrel/base/threading/default_message_pump.h"

#include "ostrel/base/threading/queue_task_runner.h"

namespace ostrel::internal {

// queue_ is declared before task_runner_, so it is ready when the runner receives it.
DefaultMessagePump::DefaultMessagePump()
    : queue_(std::make_shared<TaskQueue>()), task_runner_(std::make_shared<QueueTaskRunner>(queue_)) {}

bool DefaultMessagePump::RunOneTask(bool may_block) {
  OnceClosure task = queue_->Take(may_block);
  if (!task) return false;
  std::move(task).Run();
  return true;
}

void DefaultMessagePump::Shutdown() {
  queue_->Close();
  queue_->Clear();
}

}  // namespace ostrel::internal
