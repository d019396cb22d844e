/*
 * Tests the base library's time values, bound callbacks, weak pointers and logging switches,
 * chiefly at their edges: overflow, destroyed targets, consumed callbacks and null conversions.
 * The tests stand alone, apart from a small function and a counter class that the binding tests
 * share. The logging pattern test changes a process-wide setting and clears it before it ends.
 */
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/callback.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/time.h"
#include "ostrel/base/weak_ptr.h"

namespace ostrel {
namespace {

TEST(TimeDeltaTest, SaturatesAndKeepsInfinities) {
  EXPECT_EQ(TimeDelta::FromSeconds(2).InMicroseconds(), 2000000);
  EXPECT_TRUE((TimeDelta::Max() + TimeDelta::FromSeconds(1)).is_max());
  // Infinity absorbs finite amounts in both directions, so subtracting a second leaves it
  // unchanged.
  EXPECT_TRUE((TimeDelta::Max() - TimeDelta::FromSeconds(1)).is_max());
  EXPECT_TRUE((TimeDelta::Min() + TimeDelta::FromSeconds(1)).is_min());
  EXPECT_TRUE((-TimeDelta::Max()).is_min());
  // The exact sum would exceed INT64_MAX, and the result must clamp to the maximum instead of
  // wrapping to a negative value.
  EXPECT_TRUE((TimeDelta::FromMicroseconds(INT64_MAX - 1) + TimeDelta::FromMicroseconds(5)).is_max());
  // Here it is the conversion from seconds to microseconds that overflows.
  EXPECT_TRUE(TimeDelta::FromSeconds(INT64_MAX).is_max());
  // Infinity is not divided by 1000 like an ordinary value; it stays the largest integer in every
  // unit checked.
  EXPECT_EQ(TimeDelta::Max().InMilliseconds(), INT64_MAX);
  EXPECT_LT(TimeDelta::FromMilliseconds(1), TimeDelta::FromSeconds(1));
}

TEST(TimeTest, ClocksAdvance) {
  TimeTicks a = TimeTicks::Now();
  // Two readings in a row may be equal, so the difference is only required not to be negative.
  EXPECT_GE(TimeTicks::Now() - a, TimeDelta());
  EXPECT_GT(Time::Now().ToJavaTime(), 1600000000000);
}

int Add(int a, int b) { return a + b; }

struct Counter {
  void Increment(int by) { value += by; }
  int value = 0;
  // Declared last so that it is destroyed first, which invalidates the weak pointers before the
  // rest of the object goes.
  WeakPtrFactory<Counter> weak_factory{this};
};

TEST(BindTest, BindsLeadingArgumentsOfFunctionsMethodsAndLambdas) {
  EXPECT_EQ(BindOnce(&Add, 2).Run(3), 5);
  RepeatingCallback<int(int)> plus_one = BindRepeating(&Add, 1);
  // Run twice to show that the bound 1 is kept between calls: 1 + 1 = 2, then 1 + 5 = 6.
  EXPECT_EQ(plus_one.Run(1), 2);
  EXPECT_EQ(plus_one.Run(5), 6);

  Counter counter;
  BindOnce(&Counter::Increment, &counter, 4).Run();
  EXPECT_EQ(counter.value, 4);

  auto owned = std::make_unique<int>(7);
  // The callback takes ownership of the integer and hands it on by move when run, which suits a
  // callback that runs once: 7 + 1 = 8.
  OnceCallback<int(int)> take = BindOnce([](std::unique_ptr<int> p, int x) { return *p + x; }, std::move(owned));
  EXPECT_EQ(std::move(take).Run(1), 8);
}

TEST(BindTest, CallBoundToDestroyedWeakTargetIsDropped) {
  auto counter = std::make_unique<Counter>();
  RepeatingCallback<void(int)> cb = BindRepeating(&Counter::Increment, counter->weak_factory.GetWeakPtr());
  cb.Run(1);
  EXPECT_EQ(counter->value, 1);
  counter.reset();
  cb.Run(1);  // must not touch the freed object
}

// Unlike a weak pointer used as a method's receiver, one bound to an ordinary parameter does not
// cancel the call. The function still runs after the target is gone and sees a dead pointer, so it
// returns false itself.
TEST(BindTest, WeakPtrBoundToAParameterReachesTheFunctionAsItIs) {
  auto counter = std::make_unique<Counter>();
  auto is_alive = [](WeakPtr<Counter> weak) { return static_cast<bool>(weak); };
  RepeatingCallback<bool()> check = BindRepeating(is_alive, counter->weak_factory.GetWeakPtr());
  EXPECT_TRUE(check.Run());
  OnceCallback<bool()> check_once = BindOnce(is_alive, counter->weak_factory.GetWeakPtr());
  counter.reset();
  EXPECT_FALSE(check.Run());
  EXPECT_FALSE(std::move(check_once).Run());
}

TEST(CallbackTest, RepeatingCallbackConvertsToOnceCallback) {
  int runs = 0;
  // The counter is captured by reference, so the original and the converted callback share it: the
  // first run gives 10 + 1 = 11, the second 10 + 2 = 12. The original stays usable after the
  // conversion.
  RepeatingCallback<int(int)> add = [&runs](int x) { return x + ++runs; };
  OnceCallback<int(int)> once = add;
  EXPECT_EQ(std::move(once).Run(10), 11);
  EXPECT_EQ(add.Run(10), 12);
  // A null callback must convert to a null one, not to a non-null wrapper around nothing.
  EXPECT_TRUE(OnceClosure(RepeatingClosure()).is_null());
}

TEST(CallbackTest, OnceCallbackIsConsumedAndDropsWhatItCarries) {
  auto shared = std::make_shared<int>(1);
  // The capture holds a second reference, so the use count shows when the callback lets go of its
  // state: after running, and after a Reset without running.
  OnceClosure cb([s = shared] {});
  EXPECT_EQ(shared.use_count(), 2);
  std::move(cb).Run();
  EXPECT_TRUE(cb.is_null());
  EXPECT_EQ(shared.use_count(), 1);
  OnceClosure dropped([s = shared] {});
  dropped.Reset();
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(VModuleTest, MatchesPathsAndModuleNames) {
  EXPECT_TRUE(logging::MatchVlogPattern("/src/velmoradriver/net/websocket.cc", "*/velmoradriver/*"));
  EXPECT_FALSE(logging::MatchVlogPattern("/src/ostrel/net/websocket.cc", "*/velmoradriver/*"));
  EXPECT_TRUE(logging::MatchVlogPattern("websocket", "web?ocket"));
  logging::SetVModule("*/velmoradriver/*=3,session=1");
  EXPECT_EQ(logging::GetVlogLevel("/a/velmoradriver/x.cc"), 3);
  EXPECT_EQ(logging::GetVlogLevel("/a/other/session.cc"), 1);
  // The module name is the file name without its directory, extension and "-inl" suffix, so this
  // header falls under "session" too.
  EXPECT_EQ(logging::GetVlogLevel("/a/other/session-inl.h"), 1);
  EXPECT_EQ(logging::GetVlogLevel("/a/other/thing.cc"), 0);
  // This test's own file matches neither pattern, so its level is 0: VLOG(0) is on and VLOG(1) is
  // off.
  EXPECT_TRUE(VLOG_IS_ON(0));
  EXPECT_FALSE(VLOG_IS_ON(1));
  logging::SetVModule("");
}

// The statement runs in a child process, whose error output is matched against the text as a
// regular expression.
TEST(LoggingDeathTest, CheckEndsTheProcess) { EXPECT_DEATH(CHECK(1 == 2) << "boom", "Check failed: 1 == 2. boom"); }

}  // namespace
}  // namespace ostrel
