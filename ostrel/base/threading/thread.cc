/*
 * Runs a loop on a spawned thread and ends it through the loop's own queue. Starting creates the
 * pump and runner before the thread, so tasks can be posted at once. ThreadMain loops until the
 * quit task that Stop posts, then shuts the pump down.
 */
#include "ostrel/base/threading/thread.h"

#include <system_error>
#include <utility>

#include "ostrel/base/bind.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/default_message_pump.h"
#include "ostrel/base/threading/io_message_pump.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/threading/run_loop.h"

namespace ostrel {

namespace {

std::unique_ptr<internal::MessagePump> MakePump(MessagePumpType type) {
  if (type == MessagePumpType::IO) return std::make_unique<internal::IoMessagePump>();
  return std::make_unique<internal::DefaultMessagePump>();
}

}  // namespace

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() { Stop(); }

bool Thread::Start() { return StartWithOptions(Options()); }

bool Thread::StartWithOptions(const Options& options) {
  // Stop leaves task_runner_ set, so a stopped thread cannot start again; a failed spawn resets
  // both, so a retry is possible.
  if (pump_ || task_runner_) return false;
  pump_ = MakePump(options.message_pump_type);
  task_runner_ = pump_->task_runner();
  try {
    thread_ = std::thread(&Thread::ThreadMain, this);
  } catch (const std::system_error& error) {
    LOG(ERROR) << "cannot start thread " << name_ << ": " << error.what();
    task_runner_.reset();
    pump_.reset();
    return false;
  }
  return true;
}

void Thread::Stop() {
  if (!thread_.joinable()) return;
  CHECK(thread_.get_id() != std::this_thread::get_id()) << "a thread cannot stop itself: " << name_;
  // Queued behind every task posted so far, so those run first.
  task_runner_->PostTask(FROM_HERE, BindOnce(&Thread::QuitThreadLoop, this));
  thread_.join();
  // Only after the join, since ThreadMain uses the pump to its end.
  pump_.reset();
}

boost::asio::io_context* Thread::io_context() const { return IsRunning() ? pump_->io_context() : nullptr; }

void Thread::ThreadMain() {
  PlatformThread::SetName(name_);
  // Must come before the RunLoop, whose constructor looks up the bound pump and dies without one.
  internal::ScopedPumpBinding binding(pump_.get());
  RunLoop run_loop;
  run_loop_ = &run_loop;
  run_loop.Run();
  run_loop_ = nullptr;
  pump_->Shutdown();
}

void Thread::QuitThreadLoop() { run_loop_->Quit(); }

}  // namespace ostrel
