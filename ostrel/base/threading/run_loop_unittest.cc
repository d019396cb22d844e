/*
 * Tests how loops end, nest and survive late quits. The fixture binds the test's own thread to an
 * executor, so tasks posted to runner() wait until a loop on that thread runs them. Tasks push
 * numbers into order_, and the final sequence shows which loop ran what and when. The last tests
 * use an executor and a spawned thread without the fixture.
 */
#include "ostrel/base/threading/run_loop.h"

#include <memory>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/base/threading/waitable_event.h"

namespace ostrel {
namespace {

using ::testing::ElementsAre;

// The calling thread as the command thread: bound to an executor.
class RunLoopTest : public ::testing::Test {
 protected:
  std::shared_ptr<SingleThreadTaskRunner> runner() { return executor_.task_runner(); }

  ThreadTaskExecutor executor_;
  std::vector<int> order_;
};

TEST_F(RunLoopTest, ExecutorMakesTheCallingThreadsRunnerCurrent) {
  EXPECT_EQ(TaskRunner::GetCurrentDefault(), runner());
  EXPECT_TRUE(runner()->RunsTasksInCurrentSequence());
}

TEST_F(RunLoopTest, RunUntilIdleRunsReadyTasksButDoesNotWaitForDelayedOnes) {
  runner()->PostTask(FROM_HERE, [this] {
    order_.push_back(1);
    runner()->PostTask(FROM_HERE, [this] { order_.push_back(2); });
  });
  runner()->PostDelayedTask(
      FROM_HERE, [this] { order_.push_back(3); }, TimeDelta::FromSeconds(60));
  // Task 1 posts task 2 while the loop runs, and both are ready; the 60 s task is not due when the
  // queue runs dry, so 3 is missing.
  RunLoop().RunUntilIdle();
  EXPECT_THAT(order_, ElementsAre(1, 2));
}

TEST_F(RunLoopTest, RunReturnsAtOnceWhenQuitBefore) {
  RunLoop loop;
  loop.Quit();
  loop.Run();
  RunLoop closure_loop;
  // On the loop's own thread the closure sets the flag directly instead of posting, so the Run
  // below returns before taking a task.
  closure_loop.QuitClosure().Run();
  closure_loop.Run();
}

TEST_F(RunLoopTest, DelayedQuitClosureEndsTheRun) {
  RunLoop loop;
  runner()->PostDelayedTask(FROM_HERE, loop.QuitClosure(), TimeDelta::FromMilliseconds(5));
  const TimeTicks start = TimeTicks::Now();
  loop.Run();
  EXPECT_GE(TimeTicks::Now() - start, TimeDelta::FromMilliseconds(5));
}

// The fan-out pattern: a task waits in a nested loop for replies that arrive
// as further tasks from other threads, with a delayed quit as a bound.
TEST_F(RunLoopTest, NestedLoopRunsFurtherTasksUntilQuitThenOuterGoesOn) {
  Thread worker("Worker");
  ASSERT_TRUE(worker.Start());
  RunLoop outer;
  runner()->PostTask(FROM_HERE, [&] {
    RunLoop nested;
    // Both replies hop back to this thread before touching remaining and order_, so neither needs
    // a lock.
    int remaining = 2;
    RepeatingClosure quit = nested.QuitClosure();
    for (int reply = 1; reply <= 2; ++reply) {
      worker.task_runner()->PostTask(FROM_HERE, [&, reply, runner = runner()] {
        runner->PostTask(FROM_HERE, [&, reply] {
          order_.push_back(reply);
          if (--remaining == 0) quit.Run();
        });
      });
    }
    // Only a bound: if a reply got lost, the loop would end after 60 s and the order check would
    // fail instead of the test hanging.
    runner()->PostDelayedTask(FROM_HERE, quit, TimeDelta::FromSeconds(60));
    nested.Run();
    order_.push_back(10);
    outer.Quit();
  });
  outer.Run();
  EXPECT_THAT(order_, ElementsAre(1, 2, 10));
}

TEST_F(RunLoopTest, QuittingTheOuterLoopFromANestedOneWaitsForTheNestedOne) {
  RunLoop outer;
  runner()->PostTask(FROM_HERE, [&] {
    RunLoop nested;
    runner()->PostTask(FROM_HERE, [&] {
      // Sets only the outer loop's flag, which is tested again once the task holding the nested
      // loop returns. So 2 still runs, and 3 follows when the nested loop has quit.
      outer.Quit();
      order_.push_back(1);
      runner()->PostTask(FROM_HERE, [&] {
        order_.push_back(2);
        nested.Quit();
      });
    });
    nested.Run();
    order_.push_back(3);
  });
  outer.Run();
  EXPECT_THAT(order_, ElementsAre(1, 2, 3));
}

TEST_F(RunLoopTest, QuitClosureWorksFromAnotherThreadAndDoesNothingOnceTheLoopIsGone) {
  Thread other("Other");
  ASSERT_TRUE(other.Start());
  RepeatingClosure quit;
  {
    RunLoop loop;
    quit = loop.QuitClosure();
    // On the other thread the closure posts Quit back here, and that task ends loop.Run().
    other.task_runner()->PostTask(FROM_HERE, quit);
    loop.Run();
  }
  WaitableEvent ran;
  other.task_runner()->PostTask(FROM_HERE, [&] {
    quit.Run();
    ran.Signal();
  });
  ran.Wait();
  RunLoop().RunUntilIdle();  // runs the late quit task, aimed at the gone loop
  quit.Run();
}

TEST(ThreadTaskExecutorTest, DestroysLeftoverTasksAndThenRefusesNewOnes) {
  auto payload = std::make_shared<int>(0);
  std::weak_ptr<int> watch = payload;
  std::shared_ptr<SingleThreadTaskRunner> runner;
  {
    ThreadTaskExecutor executor;
    runner = executor.task_runner();
    runner->PostTask(FROM_HERE, [payload] {});
    // The queued task now holds the only reference, so watch expires exactly when that task is
    // destroyed.
    payload.reset();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(TaskRunner::GetCurrentDefault(), nullptr);
  EXPECT_FALSE(runner->PostTask(FROM_HERE, DoNothing()));
}

TEST(ThreadTaskExecutorTest, RunLoopOnASpawnedThreadUsesThatThreadsTasks) {
  Thread thread("Looping");
  ASSERT_TRUE(thread.Start());
  WaitableEvent done;
  std::vector<int> order;
  thread.task_runner()->PostTask(FROM_HERE, [&] {
    // The thread is already inside its own outer loop, so this one is nested and takes the next
    // task from the same pump.
    RunLoop nested;
    TaskRunner::GetCurrentDefault()->PostTask(FROM_HERE, [&] {
      order.push_back(1);
      nested.Quit();
    });
    nested.Run();
    order.push_back(2);
    done.Signal();
  });
  done.Wait();
  EXPECT_THAT(order, ElementsAre(1, 2));
}

}  // namespace
}  // namespace ostrel
