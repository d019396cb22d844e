#include "ostrel/base/threading/run_loop.h"

#include "ostrel/base/bind.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/message_pump.h"

namespace ostrel {

namespace {

internal::MessagePump* CurrentPumpOrDie() {
  internal::MessagePump* pump = internal::MessagePump::GetCurrent();
  CHECK(pump) << "RunLoop needs a thread with a task executor";
  return pump;
}

}  // namespace

RunLoop::RunLoop() : pump_(CurrentPumpOrDie()), origin_(pump_->task_runner()) {
  weak_self_ = weak_factory_.GetWeakPtr();
}

RunLoop::~RunLoop() = default;

void RunLoop::Run() {
  CHECK(origin_->RunsTasksInCurrentSequence()) << "RunLoop::Run on another thread";
  while (!quit_called_ && pump_->RunOneTask(/*may_block=*/true)) {
  }
}

void RunLoop::RunUntilIdle() {
  CHECK(origin_->RunsTasksInCurrentSequence()) << "RunLoop::RunUntilIdle on another thread";
  while (!quit_called_ && pump_->RunOneTask(/*may_block=*/false)) {
  }
}

void RunLoop::Quit() {
  CHECK(origin_->RunsTasksInCurrentSequence()) << "RunLoop::Quit on another thread; use QuitClosure";
  quit_called_ = true;
}

RepeatingClosure RunLoop::QuitClosure() { return BindRepeating(&RunLoop::QuitFromAnyThread, origin_, weak_self_); }

// The weak pointer is only dereferenced on the loop's own thread, where the
// loop is also destroyed, so the test and the call cannot race.
void RunLoop::QuitFromAnyThread(const std::shared_ptr<SingleThreadTaskRunner>& origin, WeakPtr<RunLoop> loop) {
  if (!origin->RunsTasksInCurrentSequence()) {
    origin->PostTask(FROM_HERE, BindOnce(&RunLoop::Quit, loop));
    return;
  }
  if (loop) loop->Quit();
}

}  // namespace ostrel
