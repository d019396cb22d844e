/*
 * Checks when BrowserStop kills a process and when it leaves it alone, using a real child process
 * in place of a browser. A table of cases runs through the same sequence of arming, optional
 * disarming and firing, and the child's exit or survival is compared with what Fire reported.
 */
#include "velmoradriver/browser_stop.h"

#include <signal.h>

#include "gtest/gtest.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/process/process.h"

namespace {

// The first limit only bounds a wait that should end early; the second is a wait expected to run
// out in full, so it is kept short.
constexpr ostrel::TimeDelta kEndWait = ostrel::TimeDelta::FromSeconds(10);
constexpr ostrel::TimeDelta kStillRunning = ostrel::TimeDelta::FromMilliseconds(100);

// The sleep outlasts the 100 millisecond survival check by far, yet ends by itself if a failed
// assertion leaves the child behind.
ostrel::Process StartBrowserStandIn() {
  ostrel::Process process = ostrel::LaunchProcess({"/bin/sleep", "30"}, ostrel::LaunchOptions());
  EXPECT_TRUE(process.IsValid());
  return process;
}

TEST(BrowserStopTest, FiresOnlyWhileArmedAndSparesDetachedBrowsersWhenAsked) {
  const struct {
    const char* name;
    bool detached;
    bool spare_detached;
    bool disarmed;
    // Both the result expected from Fire and whether the child must die.
    bool ends;
  } cases[] = {
      {"a session's browser", false, true, false, true},
      {"a detached browser, at exit", true, true, false, false},
      {"a detached browser, for its own quit", true, false, false, true},
      {"a browser whose quit has begun", false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::Process browser = StartBrowserStandIn();
    BrowserStop stop;
    stop.Arm(browser.Pid(), c.detached);
    if (c.disarmed) stop.Disarm();
    EXPECT_EQ(stop.Fire(c.spare_detached), c.ends);
    int exit_code = 0;
    if (c.ends) {
      ASSERT_TRUE(browser.WaitForExitWithTimeout(kEndWait, &exit_code));
      // A child ended by a signal is expected to report 128 plus the signal number, here 128 + 9 =
      // 137.
      EXPECT_EQ(exit_code, 128 + SIGKILL);
      // Once fired, the process id is never signalled again.
      EXPECT_FALSE(stop.Fire(c.spare_detached));
    } else {
      EXPECT_FALSE(browser.WaitForExitWithTimeout(kStillRunning, &exit_code));
      // The child that was spared is ended here so that it doesn't run on after its case.
      EXPECT_TRUE(browser.Terminate(0, true));
    }
  }
  BrowserStop never_armed;
  never_armed.Arm(0, false);
  EXPECT_FALSE(never_armed.Fire(false));
}

}  // namespace
