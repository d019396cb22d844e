/*
 * Exercises ThreadPool through its public calls: parallel plain tasks, ordered sequenced tasks,
 * delays, and refusal after shutdown. The fixture starts four workers for each test and shuts them
 * down afterwards, so a test that stops the pool itself must start another. Tasks report back
 * through atomics and WaitableEvents on the test's stack, and the waits on those events are
 * limited to ten seconds.
 */
#include "ostrel/base/threading/thread_pool.h"

#include <atomic>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/threading/waitable_event.h"

namespace ostrel {
namespace {

class ThreadPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadPool::Start("TestPool", 4); }
  void TearDown() override { ThreadPool::Shutdown(); }
};

TEST_F(ThreadPoolTest, DefaultHasAtLeastThreeWorkers) { EXPECT_GE(ThreadPool::DefaultWorkerCount(), 3); }

TEST_F(ThreadPoolTest, RunsPlainTasksInParallel) {
  // Each task waits for all the others to have started: only workers
  // running side by side get past it.
  constexpr int kTasks = 4;
  // kTasks must not exceed the four workers started by SetUp: a fifth task would find no free
  // worker, and the other four would wait for it in vain.
  std::atomic<int> started{0};
  WaitableEvent all_started;
  WaitableEvent all_done;
  std::atomic<int> done{0};
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(ThreadPool::PostTask(FROM_HERE, [&] {
      if (++started == kTasks) all_started.Signal();
      EXPECT_TRUE(all_started.TimedWait(TimeDelta::FromSeconds(10)));
      if (++done == kTasks) all_done.Signal();
    }));
  }
  EXPECT_TRUE(all_done.TimedWait(TimeDelta::FromSeconds(10)));
}

TEST_F(ThreadPoolTest, SequencedTasksNeverOverlapAndKeepTheirOrder) {
  constexpr int kSequences = 3;
  constexpr int kTasksEach = 200;
  struct Sequence {
    std::shared_ptr<SequencedTaskRunner> runner;
    std::atomic<bool> busy{false};
    std::vector<int> order;  // only touched by the sequence's own tasks
    bool overlapped = false;
    bool knew_itself = true;
  };
  // The atomic member makes Sequence neither copyable nor movable, so the vector gets its full
  // size here and cannot grow later.
  std::vector<Sequence> sequences(kSequences);
  std::atomic<int> finished{0};
  WaitableEvent all_finished;
  for (Sequence& sequence : sequences) sequence.runner = ThreadPool::CreateSequencedTaskRunner();
  for (int i = 0; i < kTasksEach; ++i) {
    for (Sequence& sequence : sequences) {
      sequence.runner->PostTask(FROM_HERE, [&, i] {
        // exchange() returns the old value: true means another task of this sequence is still
        // between this line and the one that clears the flag.
        if (sequence.busy.exchange(true)) sequence.overlapped = true;
        sequence.knew_itself &=
            sequence.runner->RunsTasksInCurrentSequence() && TaskRunner::GetCurrentDefault() == sequence.runner;
        sequence.order.push_back(i);
        sequence.busy = false;
        // Only the last task of each sequence counts itself, so the third such task raises the
        // event.
        if (i == kTasksEach - 1 && ++finished == kSequences) all_finished.Signal();
      });
    }
  }
  ASSERT_TRUE(all_finished.TimedWait(TimeDelta::FromSeconds(10)));
  for (Sequence& sequence : sequences) {
    EXPECT_FALSE(sequence.overlapped);
    EXPECT_TRUE(sequence.knew_itself);
    ASSERT_EQ(sequence.order.size(), static_cast<size_t>(kTasksEach));
    for (int i = 0; i < kTasksEach; ++i) EXPECT_EQ(sequence.order[i], i);
    EXPECT_FALSE(sequence.runner->RunsTasksInCurrentSequence());
  }
}

TEST_F(ThreadPoolTest, SequencedDelayedTaskRunsAfterItsDelay) {
  std::shared_ptr<SequencedTaskRunner> runner = ThreadPool::CreateSequencedTaskRunner();
  WaitableEvent ran;
  // Taken before the post, so the measured time includes the whole delay.
  const TimeTicks start = TimeTicks::Now();
  runner->PostDelayedTask(
      FROM_HERE, [&ran] { ran.Signal(); }, TimeDelta::FromMilliseconds(5));
  ASSERT_TRUE(ran.TimedWait(TimeDelta::FromSeconds(10)));
  EXPECT_GE(TimeTicks::Now() - start, TimeDelta::FromMilliseconds(5));
}

TEST_F(ThreadPoolTest, AfterShutdownRunnersRefuseAndDestroyTasks) {
  std::shared_ptr<SequencedTaskRunner> runner = ThreadPool::CreateSequencedTaskRunner();
  ThreadPool::Shutdown();
  auto payload = std::make_shared<int>(0);
  std::weak_ptr<int> watch = payload;
  EXPECT_FALSE(runner->PostTask(FROM_HERE, [payload] {}));
  EXPECT_FALSE(ThreadPool::PostTask(FROM_HERE, [payload] {}));
  // Drops the last reference held by the test; the weak pointer expires only if both refused
  // closures, with their copies of the payload, are gone too.
  payload.reset();
  EXPECT_TRUE(watch.expired());
  ThreadPool::Start("TestPool", 4);  // for TearDown
}

}  // namespace
}  // namespace ostrel
