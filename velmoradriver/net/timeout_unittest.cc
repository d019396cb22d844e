/*
 * Pins down how Timeout derives expiry, remaining time and duration from a start and an optional
 * deadline. Durations can be compared exactly, since deadline minus start does not read the clock
 * again; remaining time moves with the clock, so it is only bounded. The tests that capture the
 * ERROR log use it to tell a repeated duration from a changed one.
 */
#include "velmoradriver/net/timeout.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/logging.h"
#include "tests/support/scoped_log_capture.h"

namespace {

using ostrel::TimeDelta;

TEST(TimeoutTest, WithoutDeadlineNeverExpires) {
  Timeout timeout;
  EXPECT_FALSE(timeout.IsExpired());
  EXPECT_TRUE(timeout.GetRemainingTime().is_max());
  EXPECT_TRUE(timeout.GetDuration().is_max());
}

TEST(TimeoutTest, ZeroDurationExpiresAtOnceAndKeepsCountingDown) {
  Timeout timeout(TimeDelta{});
  EXPECT_TRUE(timeout.IsExpired());
  // At most zero rather than below it: the clock may not have moved on since construction.
  EXPECT_LE(timeout.GetRemainingTime(), TimeDelta{});
  Timeout past(TimeDelta::FromSeconds(-3));
  EXPECT_TRUE(past.IsExpired());
  EXPECT_LE(past.GetRemainingTime(), TimeDelta::FromSeconds(-3));
  EXPECT_EQ(past.GetDuration(), TimeDelta::FromSeconds(-3));
}

TEST(TimeoutTest, OuterDeadlineCapsOnlyWhenEarlier) {
  const TimeDelta ten = TimeDelta::FromSeconds(10);
  Timeout outer(TimeDelta::FromSeconds(2));
  Timeout capped(ten, &outer);
  EXPECT_LE(capped.GetRemainingTime(), TimeDelta::FromSeconds(2));
  // Leaves up to a second for a slow run while still showing that time is left.
  EXPECT_GT(capped.GetRemainingTime(), TimeDelta::FromSeconds(1));

  const Timeout later_outer(TimeDelta::FromSeconds(60));
  const Timeout no_deadline_outer;
  // The cast gives the list a single element type; a bare nullptr would stop its deduction.
  for (const Timeout* uncapping : {&later_outer, &no_deadline_outer, static_cast<const Timeout*>(nullptr)}) {
    Timeout own(ten, uncapping);
    EXPECT_EQ(own.GetDuration(), ten);
    EXPECT_GT(own.GetRemainingTime(), TimeDelta::FromSeconds(9));
  }
}

TEST(TimeoutTest, FirstDurationWinsAndAChangeIsLogged) {
  ScopedLogCapture errors(ostrel::logging::LOGGING_ERROR);
  Timeout timeout(TimeDelta::FromSeconds(3));
  timeout.SetDuration(TimeDelta::FromSeconds(3));
  EXPECT_TRUE(errors.captured().empty());

  timeout.SetDuration(TimeDelta::FromSeconds(5));
  EXPECT_EQ(timeout.GetDuration(), TimeDelta::FromSeconds(3));
  ASSERT_EQ(errors.captured().size(), 1u);
  EXPECT_EQ(errors.captured()[0],
            "Timeout::SetDuration was called with a duration different from what was already set: 5 s vs. 3 s "
            "(original).");
}

TEST(TimeoutTest, DeadlineCanBeSetLaterOnADefaultTimeout) {
  Timeout timeout;
  // The start was taken at construction, so a zero duration puts the deadline at a moment already
  // reached.
  timeout.SetDuration(TimeDelta{});
  EXPECT_TRUE(timeout.IsExpired());
}

TEST(TimeoutTest, InfiniteDurationGivesADeadlineThatNeverComes) {
  ScopedLogCapture errors(ostrel::logging::LOGGING_ERROR);
  Timeout timeout;
  timeout.SetDuration(TimeDelta::Max());
  EXPECT_FALSE(timeout.IsExpired());
  // A point at the end of time, not the value for a missing deadline.
  EXPECT_FALSE(timeout.GetDuration().is_max());
  // 2^40 seconds is about 1.1e18 microseconds, still below the int64_t limit of about 9.2e18.
  EXPECT_GT(timeout.GetDuration(), TimeDelta::FromSeconds(int64_t{1} << 40));
  timeout.SetDuration(TimeDelta::Max());
  EXPECT_TRUE(errors.captured().empty());
}

}  // namespace
