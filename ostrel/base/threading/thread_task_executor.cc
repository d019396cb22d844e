#include "ostrel/base/threading/thread_task_executor.h"

#include "ostrel/base/threading/default_message_pump.h"

namespace ostrel {

ThreadTaskExecutor::ThreadTaskExecutor()
    : pump_(std::make_unique<internal::DefaultMessagePump>()),
      binding_(std::make_unique<internal::ScopedPumpBinding>(pump_.get())) {}

// Leftover tasks are destroyed while the thread is still bound, so their
// destructors see the same current runner their tasks would have.
ThreadTaskExecutor::~ThreadTaskExecutor() {
  pump_->Shutdown();
  binding_.reset();
}

std::shared_ptr<SingleThreadTaskRunner> ThreadTaskExecutor::task_runner() const { return pump_->task_runner(); }

}  // namespace ostrel
