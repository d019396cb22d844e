#include "ostrel/base/threading/io_message_pump.h"

#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

#include "boost/asio/executor_work_guard.hpp"
#include "boost/asio/io_context.hpp"
#include "boost/asio/post.hpp"
#include "boost/asio/steady_timer.hpp"
#include "ostrel/base/threading/scoped_current_default.h"
#include "ostrel/base/threading/wait_duration.h"

namespace ostrel::internal {

// Shared by the pump and its runner, which may outlive the pump.
class IoMessagePump::Core {
 public:
  Core() : work_guard_(std::in_place, boost::asio::make_work_guard(*context_)) {}

  // Any thread. Timers are made on the IO thread itself, since an asio timer
  // must not be used from two threads; the due time counts from now.
  bool Post(OnceClosure task, TimeDelta delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;  // `task` dies on return, outside the lock
    if (!delay.is_positive()) {
      boost::asio::post(*context_, [task = std::move(task)]() mutable { std::move(task).Run(); });
      return true;
    }
    auto due = std::chrono::steady_clock::now() + ToWaitDuration(delay);
    boost::asio::post(*context_, [this, due, task = std::move(task)]() mutable { StartTimer(due, std::move(task)); });
    return true;
  }

  // On the IO thread.
  bool RunOneTask(bool may_block) { return (may_block ? context_->run_one() : context_->poll_one()) > 0; }

  void Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }

  // Once no thread runs the context. Destroyed timers queue their handlers
  // as cancelled; those and every other queued handler are destroyed with
  // the context, unrun.
  void DestroyContext() {
    Shutdown();
    timers_.clear();
    work_guard_.reset();
    context_.reset();
  }

  boost::asio::io_context* context() { return context_ ? &*context_ : nullptr; }

 private:
  void StartTimer(std::chrono::steady_clock::time_point due, OnceClosure task) {
    auto timer = timers_.emplace(timers_.end(), *context_, due);
    timer->async_wait([this, timer, task = std::move(task)](const boost::system::error_code& error) mutable {
      if (error) return;  // cancelled at shutdown: `timer` is gone
      timers_.erase(timer);
      std::move(task).Run();
    });
  }

  // Posting looks at `closed_` first, so the context is never touched once
  // the pump has shut down.
  std::optional<boost::asio::io_context> context_{std::in_place};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_guard_;
  std::mutex mutex_;
  bool closed_ = false;
  // Pending delayed tasks' timers; IO thread only.
  std::list<boost::asio::steady_timer> timers_;
};

namespace {

class IoTaskRunner : public SingleThreadTaskRunner {
 public:
  explicit IoTaskRunner(std::shared_ptr<IoMessagePump::Core> core) : core_(std::move(core)) {}

  bool PostDelayedTask(const Location& /*from_here*/, OnceClosure task, TimeDelta delay) override {
    return core_->Post(std::move(task), delay);
  }
  bool RunsTasksInCurrentSequence() const override { return IsCurrentDefault(this); }

 private:
  const std::shared_ptr<IoMessagePump::Core> core_;
};

}  // namespace

IoMessagePump::IoMessagePump() : core_(std::make_shared<Core>()), task_runner_(std::make_shared<IoTaskRunner>(core_)) {}

IoMessagePump::~IoMessagePump() { core_->DestroyContext(); }

bool IoMessagePump::RunOneTask(bool may_block) { return core_->RunOneTask(may_block); }

void IoMessagePump::Shutdown() { core_->Shutdown(); }

boost::asio::io_context* IoMessagePump::io_context() const { return core_->context(); }

}  // namespace ostrel::internal
