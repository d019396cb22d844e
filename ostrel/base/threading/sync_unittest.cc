/*
 * Tests the blocking, per-thread and exit-time primitives, with real threads where a second one
 * matters. Elapsed times are checked against lower bounds only, since a busy machine may wake a
 * waiter late. Values written by a helper thread are read after its join, or under the lock, and
 * weak pointers show when an owned object dies.
 */
#include <memory>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/threading/condition_variable.h"
#include "ostrel/base/threading/exit_manager.h"
#include "ostrel/base/threading/lock.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/threading/thread_local.h"
#include "ostrel/base/threading/waitable_event.h"

namespace ostrel {
namespace {

using ::testing::ElementsAre;

TEST(WaitableEventTest, TimedWaitTimesOutOrSeesASignalFromAnotherThread) {
  WaitableEvent event;
  // Zero and negative timeouts must report an unsignaled event as false.
  EXPECT_FALSE(event.TimedWait(TimeDelta()));
  EXPECT_FALSE(event.TimedWait(TimeDelta::FromMilliseconds(-5)));
  const TimeTicks start = TimeTicks::Now();
  EXPECT_FALSE(event.TimedWait(TimeDelta::FromMilliseconds(5)));
  EXPECT_GE(TimeTicks::Now() - start, TimeDelta::FromMilliseconds(5));

  std::thread signaller([&event] {
    PlatformThread::Sleep(TimeDelta::FromMilliseconds(2));
    event.Signal();
  });
  // The largest timeout must not overflow into an immediate false; the signal, sent after about 2
  // ms, ends the wait.
  EXPECT_TRUE(event.TimedWait(TimeDelta::Max()));
  signaller.join();
}

TEST(WaitableEventTest, ResetPolicies) {
  WaitableEvent manual(WaitableEvent::ResetPolicy::MANUAL, WaitableEvent::InitialState::SIGNALED);
  // A successful wait leaves a manual event signaled; it takes Reset to clear it.
  EXPECT_TRUE(manual.TimedWait(TimeDelta()));
  EXPECT_TRUE(manual.IsSignaled());
  manual.Reset();
  EXPECT_FALSE(manual.IsSignaled());

  WaitableEvent automatic(WaitableEvent::ResetPolicy::AUTOMATIC);
  automatic.Signal();
  EXPECT_TRUE(automatic.IsSignaled());
  // The wait consumes the signal, while the IsSignaled call before it did not.
  automatic.Wait();
  EXPECT_FALSE(automatic.IsSignaled());
  EXPECT_FALSE(automatic.TimedWait(TimeDelta::FromMilliseconds(1)));
}

TEST(ConditionVariableTest, WaitReleasesTheLockAndTimedWaitReturnsHoldingIt) {
  Lock lock;
  ConditionVariable cv(&lock);
  bool ready = false;
  std::thread setter([&] {
    AutoLock hold(lock);
    ready = true;
    cv.Signal();
  });
  {
    // The setter may signal before this thread waits. Testing the flag under the lock keeps that
    // early signal from being missed and also absorbs spurious wakeups.
    AutoLock hold(lock);
    while (!ready) cv.Wait();
  }
  setter.join();

  AutoLock hold(lock);
  const TimeTicks start = TimeTicks::Now();
  cv.TimedWait(TimeDelta::FromMilliseconds(3));
  EXPECT_GE(TimeTicks::Now() - start, TimeDelta::FromMilliseconds(2));
  EXPECT_FALSE(lock.Try()) << "the lock must be held again after the wait";
}

TEST(ThreadLocalTest, EachThreadSeesItsOwnValue) {
  ThreadLocalPointer<int> slot;
  int mine = 1;
  slot.Set(&mine);
  // Starts non-null, so a null afterwards proves that the other thread read its own empty slot.
  int* seen_elsewhere = &mine;
  std::thread([&] { seen_elsewhere = slot.Get(); }).join();
  EXPECT_EQ(seen_elsewhere, nullptr);
  EXPECT_EQ(slot.Get(), &mine);
}

TEST(ThreadLocalTest, OwnedValuesAreDeletedOnReplaceAndAtThreadExit) {
  ThreadLocalOwnedPointer<std::shared_ptr<int>> slot;
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  std::weak_ptr<int> first_watch = first, second_watch = second;
  std::thread([&] {
    slot.Set(std::make_unique<std::shared_ptr<int>>(std::move(first)));
    // The slot held the last reference to the first value, so replacing it expires first_watch at
    // once; the second value lives until the thread exits.
    slot.Set(std::make_unique<std::shared_ptr<int>>(std::move(second)));
    EXPECT_TRUE(first_watch.expired());
    EXPECT_EQ(**slot.Get(), 2);
  }).join();
  EXPECT_TRUE(second_watch.expired());
}

TEST(ExitManagerTest, RunsCallbacksLastRegisteredFirstIncludingLateOnes) {
  std::vector<int> order;
  {
    ExitManager exit_manager;
    ExitManager::RegisterCallback([&order] { order.push_back(1); });
    // Registered last, so it runs first. It registers 3 during the rundown, which makes 3 the
    // newest callback and puts it ahead of 1.
    ExitManager::RegisterCallback([&order] {
      order.push_back(2);
      ExitManager::RegisterCallback([&order] { order.push_back(3); });
    });
    EXPECT_TRUE(order.empty());
  }
  EXPECT_THAT(order, ElementsAre(2, 3, 1));
  ExitManager another;  // the first one is gone, so a new one may exist
}

TEST(PlatformThreadTest, IdsDifferBetweenThreads) {
  PlatformThreadId main_id = PlatformThread::CurrentId();
  // Starts equal to main_id, so the inequality below fails unless the other thread stored its own
  // id.
  PlatformThreadId other_id = main_id;
  std::thread([&other_id] { other_id = PlatformThread::CurrentId(); }).join();
  EXPECT_NE(main_id, other_id);
  EXPECT_EQ(main_id, PlatformThread::CurrentId());
}

}  // namespace
}  // namespace ostrel
