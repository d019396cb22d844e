/*
 * Tests Thread, its task runner and its IO context from the outside, with tasks that record what
 * they saw. The ThreadPumpTest cases run against both message pumps; the others cover weak
 * targets, names, restarts and asio timers. Most results are plain variables written on the thread
 * under test, and the test reads them only after Flush, a WaitableEvent or Stop has put the write
 * before the read.
 */
#include "ostrel/base/threading/thread.h"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "boost/asio/io_context.hpp"
#include "boost/asio/steady_timer.hpp"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/base/weak_ptr.h"

namespace ostrel {
namespace {

using ::testing::ElementsAre;

// Records, from any thread, the order in which tasks ran.
class Recorder {
 public:
  void Add(int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(value);
  }
  // Returns a copy made under the lock, so the caller can inspect it without holding the mutex.
  std::vector<int> values() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> values_;
};

// Blocks the caller until every task posted to `runner` so far has run.
void Flush(TaskRunner& runner) {
  WaitableEvent done;
  // Works because the runner keeps posting order; a delayed task that is not yet due is not waited
  // for. If the post is refused, ASSERT_TRUE returns from Flush, so the wait below cannot block
  // for ever.
  ASSERT_TRUE(runner.PostTask(FROM_HERE, [&done] { done.Signal(); }));
  done.Wait();
}

class ThreadPumpTest : public ::testing::TestWithParam<MessagePumpType> {
 protected:
  void SetUp() override { ASSERT_TRUE(thread_.StartWithOptions(Thread::Options{GetParam()})); }

  Thread thread_{"PumpTestThread"};
  Recorder recorder_;
};

TEST_P(ThreadPumpTest, RunsTasksInPostingOrder) {
  for (int i = 1; i <= 100; ++i) thread_.task_runner()->PostTask(FROM_HERE, BindOnce(&Recorder::Add, &recorder_, i));
  Flush(*thread_.task_runner());
  std::vector<int> values = recorder_.values();
  ASSERT_EQ(values.size(), 100u);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST_P(ThreadPumpTest, RunsDelayedTasksWhenDueInDueOrder) {
  TaskRunner& runner = *thread_.task_runner();
  WaitableEvent done;
  // Posted in the reverse of the expected order: delays of 12, 4 and 0 ms carry the values 3, 2
  // and 1, so 1, 2, 3 comes out only if due time decides. The signal at 20 ms is due after all
  // three.
  runner.PostDelayedTask(FROM_HERE, BindOnce(&Recorder::Add, &recorder_, 3), TimeDelta::FromMilliseconds(12));
  runner.PostDelayedTask(FROM_HERE, BindOnce(&Recorder::Add, &recorder_, 2), TimeDelta::FromMilliseconds(4));
  runner.PostTask(FROM_HERE, BindOnce(&Recorder::Add, &recorder_, 1));
  runner.PostDelayedTask(
      FROM_HERE, [&done] { done.Signal(); }, TimeDelta::FromMilliseconds(20));
  const TimeTicks start = TimeTicks::Now();
  done.Wait();
  EXPECT_GE(TimeTicks::Now() - start, TimeDelta::FromMilliseconds(20));
  EXPECT_THAT(recorder_.values(), ElementsAre(1, 2, 3));
}

TEST_P(ThreadPumpTest, StopRunsEveryPostedTaskThenRefusesAndDestroysNewOnes) {
  auto payload = std::make_shared<int>(0);
  std::weak_ptr<int> watch = payload;
  // The minute-long delay keeps this task from coming due before Stop, so it is still queued then.
  thread_.task_runner()->PostDelayedTask(
      FROM_HERE, [payload] {}, TimeDelta::FromSeconds(60));
  // The queued closure now holds the only strong reference, so `watch` expires exactly when that
  // closure is destroyed.
  payload.reset();
  for (int i = 1; i <= 50; ++i) thread_.task_runner()->PostTask(FROM_HERE, BindOnce(&Recorder::Add, &recorder_, i));
  thread_.Stop();
  EXPECT_EQ(recorder_.values().size(), 50u);
  EXPECT_TRUE(watch.expired()) << "a task left at stop keeps what it carries";
  EXPECT_FALSE(thread_.IsRunning());

  auto late = std::make_shared<int>(0);
  watch = late;
  // The runner can still be reached after Stop. The refused closure must release its copy of
  // `late`, or the weak pointer below would not expire.
  EXPECT_FALSE(thread_.task_runner()->PostTask(FROM_HERE, [late] {}));
  late.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_P(ThreadPumpTest, KnowsItsOwnSequence) {
  std::shared_ptr<TaskRunner> runner = thread_.task_runner();
  EXPECT_FALSE(runner->RunsTasksInCurrentSequence());
  // Neither this flag nor `current` needs a lock: the Flush below returns only after the task has
  // written both.
  bool on_thread = false;
  std::shared_ptr<TaskRunner> current;
  runner->PostTask(FROM_HERE, [&] {
    on_thread = runner->RunsTasksInCurrentSequence();
    current = TaskRunner::GetCurrentDefault();
  });
  Flush(*runner);
  EXPECT_TRUE(on_thread);
  EXPECT_EQ(current, runner);
  // The test's own thread has no runner bound to it, so the default seen inside the task belongs
  // to the thread under test.
  EXPECT_EQ(TaskRunner::GetCurrentDefault(), nullptr);
}

// Runs each TEST_P above once per pump type; SetUp receives the type through GetParam().
INSTANTIATE_TEST_SUITE_P(BothPumps, ThreadPumpTest, ::testing::Values(MessagePumpType::DEFAULT, MessagePumpType::IO));

struct Target {
  void Hit() { ++hits; }
  int hits = 0;
  WeakPtrFactory<Target> weak_factory{this};
};

TEST(ThreadTest, DropsATaskWhoseWeakTargetIsGone) {
  Thread thread("Weak");
  ASSERT_TRUE(thread.Start());
  auto target = std::make_unique<Target>();
  WeakPtr<Target> weak = target->weak_factory.GetWeakPtr();
  thread.task_runner()->PostTask(FROM_HERE, BindOnce(&Target::Hit, weak));
  Flush(*thread.task_runner());
  EXPECT_EQ(target->hits, 1);
  // The flush above has seen the first Hit finish, so destroying the target on this thread cannot
  // race with it. Its factory's destructor makes `weak` null.
  target.reset();
  thread.task_runner()->PostTask(FROM_HERE, BindOnce(&Target::Hit, weak));  // would crash if run
  Flush(*thread.task_runner());
}

TEST(ThreadTest, KeepsItsFullNameAndCutsOnlyTheOsName) {
  Thread thread("AVeryLongThreadNameIndeed");
  ASSERT_TRUE(thread.Start());
  char os_name[64] = {};
  thread.task_runner()->PostTask(FROM_HERE,
                                 [&os_name] { pthread_getname_np(pthread_self(), os_name, sizeof(os_name)); });
  Flush(*thread.task_runner());
  EXPECT_EQ(thread.thread_name(), "AVeryLongThreadNameIndeed");
  // Linux limits a thread name to 15 characters plus the terminating null, and "AVeryLongThread"
  // is exactly the first 15.
  EXPECT_STREQ(os_name, "AVeryLongThread");
}

TEST(ThreadTest, StartsOnce) {
  Thread thread("Once");
  EXPECT_EQ(thread.task_runner(), nullptr);
  ASSERT_TRUE(thread.Start());
  // A Thread can be started once only: Start returns false while it runs and also after Stop.
  EXPECT_FALSE(thread.Start());
  thread.Stop();
  EXPECT_FALSE(thread.Start());
}

TEST(IoThreadTest, RunsAsioTimersOnItsContext) {
  Thread io_thread("IO");
  ASSERT_TRUE(io_thread.StartWithOptions(Thread::Options{MessagePumpType::IO}));
  ASSERT_NE(io_thread.io_context(), nullptr);
  EXPECT_EQ(CurrentIoContext(), nullptr);

  WaitableEvent fired;
  boost::asio::io_context* seen_context = nullptr;
  // Declared here but created, used and destroyed in tasks on the IO thread, because an asio timer
  // must not be used from two threads at once.
  std::unique_ptr<boost::asio::steady_timer> timer;
  io_thread.task_runner()->PostTask(FROM_HERE, [&] {
    seen_context = CurrentIoContext();
    timer = std::make_unique<boost::asio::steady_timer>(*seen_context, std::chrono::milliseconds(1));
    timer->async_wait([&](const boost::system::error_code& error) {
      // A cancelled wait also calls the handler, but with an error, so only a real expiry raises
      // the event.
      if (!error) fired.Signal();
    });
  });
  EXPECT_TRUE(fired.TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_EQ(seen_context, io_thread.io_context());
  // The timer refers to the thread's io_context and has to be destroyed before it. Stop still runs
  // tasks already posted, so this one is done before io_context() becomes null.
  io_thread.task_runner()->PostTask(FROM_HERE, [&timer] { timer.reset(); });
  io_thread.Stop();
  EXPECT_EQ(io_thread.io_context(), nullptr);
}

TEST(IoThreadTest, DefaultThreadHasNoIoContext) {
  Thread thread("Plain");
  ASSERT_TRUE(thread.Start());
  EXPECT_EQ(thread.io_context(), nullptr);
  // Starts as true so that the false expected below can only have been written by the task.
  bool had_context = true;
  thread.task_runner()->PostTask(FROM_HERE, [&had_context] { had_context = CurrentIoContext() != nullptr; });
  Flush(*thread.task_runner());
  EXPECT_FALSE(had_context);
}

}  // namespace
}  // namespace ostrel
