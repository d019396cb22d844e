#include "velmoradriver/net/command_timeout.h"

#include <thread>

#include "gtest/gtest.h"
#include "ostrel/base/time.h"
#include "velmoradriver/net/timeout.h"

namespace {

constexpr ostrel::TimeDelta kSecond = ostrel::TimeDelta::FromSeconds(1);

TEST(ScopedCommandTimeoutTest, TheInnermostScopeWithADeadlineHolds) {
  EXPECT_EQ(ScopedCommandTimeout::Current(), nullptr);
  const Timeout outer_timeout(ostrel::TimeDelta::FromSeconds(10));
  {
    ScopedCommandTimeout outer(&outer_timeout);
    Timeout handler_timeout;
    {
      ScopedCommandTimeout inner(&handler_timeout);
      // Until the handler gives its Timeout a deadline, the outer one holds.
      EXPECT_EQ(ScopedCommandTimeout::Current(), &outer_timeout);
      // A longer deadline of the handler's own replaces the outer one.
      handler_timeout.SetDuration(ostrel::TimeDelta::FromSeconds(20));
      EXPECT_EQ(ScopedCommandTimeout::Current(), &handler_timeout);
    }
    EXPECT_EQ(ScopedCommandTimeout::Current(), &outer_timeout);
  }
  EXPECT_EQ(ScopedCommandTimeout::Current(), nullptr);

  // Only scopes without a deadline: waits keep their own limits.
  const Timeout unbounded;
  ScopedCommandTimeout scope(&unbounded);
  EXPECT_EQ(ScopedCommandTimeout::Current(), nullptr);
}

TEST(ScopedCommandTimeoutTest, AWaitEndsByTheEarlierOfItsOwnAndTheCommandsDeadline) {
  const Timeout own(ostrel::TimeDelta::FromSeconds(2));
  EXPECT_EQ(BoundByCommand(nullptr), nullptr);
  EXPECT_EQ(BoundByCommand(&own), &own);

  const Timeout command(kSecond);
  ScopedCommandTimeout scope(&command);
  EXPECT_EQ(BoundByCommand(nullptr), &command);
  EXPECT_EQ(BoundByCommand(&own), &command);
  const Timeout shorter(ostrel::TimeDelta::FromMilliseconds(500));
  EXPECT_EQ(BoundByCommand(&shorter), &shorter);
  // A wait told to wait for ever still ends with the command.
  const Timeout forever(ostrel::TimeDelta::Max());
  EXPECT_EQ(BoundByCommand(&forever), &command);
}

TEST(ScopedCommandTimeoutTest, EachThreadHasItsOwnCommand) {
  const Timeout command(kSecond);
  ScopedCommandTimeout scope(&command);
  const Timeout* seen_elsewhere = &command;
  std::thread([&] { seen_elsewhere = ScopedCommandTimeout::Current(); }).join();
  EXPECT_EQ(seen_elsewhere, nullptr);
}

}  // namespace
