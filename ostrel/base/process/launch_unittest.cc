/*
 * Launches real programs and checks what a child actually receives: environment, descriptors,
 * process group and signal settings. The children report back through pipes or through their wait
 * status. Each test that reads to the end of a pipe first launches the child, then closes every
 * write end it still holds, and only then reads. LaunchProcess returns a valid handle only after
 * the exec has happened, so the checks can look at the child at once without waiting for it to set
 * itself up.
 */
#include "ostrel/base/process/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "ostrel/base/process/test_pipe.h"

namespace ostrel {
namespace {

// An upper bound, not a delay: the waits return soon after the child ends.
constexpr TimeDelta kChildTimeout = TimeDelta::FromSeconds(10);

// Runs `argv` with its standard output to a pipe and returns what it wrote.
std::string RunAndCaptureStdout(const std::vector<std::string>& argv, LaunchOptions options) {
  // The options are a copy, so the pair added below stays out of the caller's set and one
  // LaunchOptions can serve several runs.
  TestPipe out;
  options.fds_to_remap.emplace_back(out.write_fd(), STDOUT_FILENO);
  Process process = LaunchProcess(argv, options);
  EXPECT_TRUE(process.IsValid());
  // While this process holds a write end the pipe has no end of file. Reading also comes before
  // waiting, since a child that filled the pipe would block in its write and never exit.
  out.CloseWrite();
  std::string text = out.Read();
  int exit_code = -1;
  EXPECT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, &exit_code));
  EXPECT_EQ(exit_code, 0);
  return text;
}

TEST(LaunchProcessTest, ExplicitEnvironmentIsAllTheChildSees) {
  const EnvironmentMap before = GetCurrentEnvironment();
  LaunchOptions options;
  // The map is sorted by name and LaunchProcess keeps that order, so the expected text can be
  // compared as a whole. An empty value still yields an entry, "EMPTY=".
  options.environment = EnvironmentMap{{"ALPHA", "1"}, {"BETA", "two words"}, {"EMPTY", ""}};
  EXPECT_EQ(RunAndCaptureStdout({"/usr/bin/env"}, options), "ALPHA=1\nBETA=two words\nEMPTY=\n");
  EXPECT_EQ(GetCurrentEnvironment(), before);
  EXPECT_EQ(getenv("ALPHA"), nullptr);

  // An empty map is not the same as an unset one: the child gets a list holding only the
  // terminating null, where an unset option would pass on this process's variables.
  options.environment = EnvironmentMap{};
  EXPECT_EQ(RunAndCaptureStdout({"/usr/bin/env"}, options), "");
}

TEST(LaunchProcessTest, WithoutAnEnvironmentTheChildInheritsOurs) {
  // The variable must be set before the launch, which hands the child `environ` as it stands at
  // that moment.
  ASSERT_EQ(setenv("OSTREL_LAUNCH_TEST_VARIABLE", "inherited", 1), 0);
  EXPECT_EQ(GetCurrentEnvironment().at("OSTREL_LAUNCH_TEST_VARIABLE"), "inherited");
  EXPECT_EQ(RunAndCaptureStdout({"/bin/sh", "-c", "printf %s \"$OSTREL_LAUNCH_TEST_VARIABLE\""}, {}), "inherited");
  unsetenv("OSTREL_LAUNCH_TEST_VARIABLE");
}

TEST(LaunchProcessTest, ChildGetsTheRemappedDescriptorsOnly) {
  TestPipe out;
  // With the flag, the exec would close the descriptor by itself and the test would pass even if
  // the child closed nothing.
  const int inheritable = dup(out.write_fd());  // no close-on-exec flag
  ASSERT_GE(inheritable, 0);
  // The shell looks itself up in /proc. A surviving descriptor would put "leaked" between the two
  // expected lines, and the last line shows what standard input was opened on.
  const std::string script = "echo hello >&3; [ -e /proc/$$/fd/" + std::to_string(inheritable) +
                             " ] && echo leaked >&3; readlink /proc/$$/fd/0 >&3";
  LaunchOptions options;
  options.fds_to_remap = {{out.write_fd(), 3}};
  Process process = LaunchProcess({"/bin/sh", "-c", script}, options);
  ASSERT_TRUE(process.IsValid());
  // This is a second write end of the same pipe, so it must go too before the read below can end.
  close(inheritable);
  out.CloseWrite();
  EXPECT_EQ(out.Read(), "hello\n/dev/null\n");
  EXPECT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, nullptr));
}

TEST(LaunchProcessTest, SwappedDescriptorsReachTheirTargets) {
  TestPipe to_seven, to_eight;
  // Two free descriptors of our own as swap targets; the shell names only 0 to 9.
  const int seven = fcntl(to_eight.write_fd(), F_DUPFD_CLOEXEC, 3);
  // The sources are crossed on purpose: `seven` writes to `to_eight` and `eight` to `to_seven`, so
  // only a correct swap brings each text to the pipe of its name. The numbers are whatever was
  // free.
  const int eight = fcntl(to_seven.write_fd(), F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(seven, 0);
  ASSERT_GE(eight, 0);
  if (seven > 9 || eight > 9) GTEST_SKIP() << "no free descriptors below 10";
  LaunchOptions options;
  // If the numbers were 7 and 8, the child would copy 7 to 9 and 8 to 10, then 9 to 8 and 10 to 7.
  // Moving 7 straight to 8 would overwrite the second source, and both texts would land in
  // `to_eight`.
  options.fds_to_remap = {{seven, eight}, {eight, seven}};
  const std::string script = "echo seven >&" + std::to_string(seven) + "; echo eight >&" + std::to_string(eight);
  Process process = LaunchProcess({"/bin/sh", "-c", script}, options);
  ASSERT_TRUE(process.IsValid());
  close(seven);
  close(eight);
  to_seven.CloseWrite();
  to_eight.CloseWrite();
  EXPECT_EQ(to_seven.Read(), "seven\n");
  EXPECT_EQ(to_eight.Read(), "eight\n");
  EXPECT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, nullptr));
}

TEST(LaunchProcessTest, NewProcessGroup) {
  for (bool new_group : {false, true}) {
    LaunchOptions options;
    options.new_process_group = new_group;
    Process process = LaunchProcess({"/bin/sleep", "30"}, options);
    ASSERT_TRUE(process.IsValid());
    // No race here: the child changes its group before the exec, and LaunchProcess has waited for
    // that exec.
    EXPECT_EQ(getpgid(process.Pid()), new_group ? process.Pid() : getpgrp());
    EXPECT_TRUE(process.Terminate(0, true));
  }
}

// The signal follows the thread that launched the child, not the process.
TEST(LaunchProcessTest, ParentDeathSignalFiresWhenTheLaunchingThreadEnds) {
  // Signal 0 is the control case: it shows that the end of the thread alone does not end the
  // child.
  for (int death_signal : {0, SIGTERM}) {
    SCOPED_TRACE(death_signal);
    Process process;
    std::thread launcher([&] {
      LaunchOptions options;
      options.parent_death_signal = death_signal;
      // The handle moves to the outer variable, so it outlives the thread and its destruction
      // plays no part in the result.
      process = LaunchProcess({"/bin/sleep", "30"}, options);
    });
    launcher.join();
    ASSERT_TRUE(process.IsValid());
    int exit_code = 0;
    if (death_signal == 0) {
      EXPECT_FALSE(process.WaitForExitWithTimeout(TimeDelta::FromMilliseconds(200), &exit_code));
      EXPECT_TRUE(process.Terminate(0, true));
    } else {
      ASSERT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, &exit_code));
      EXPECT_EQ(exit_code, 128 + SIGTERM);
    }
  }
}

TEST(LaunchProcessTest, SignalsWeIgnoreAreDefaultInTheChild) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  // An exec resets handlers but keeps ignored signals ignored, so only the reset in the child
  // makes SIGINT work there.
  ASSERT_EQ(sigaction(SIGINT, &ignore, &old), 0);
  Process process = LaunchProcess({"/bin/sleep", "30"}, {});
  // Restored before the assertions, so that a failing one cannot leave SIGINT ignored for later
  // tests.
  sigaction(SIGINT, &old, nullptr);
  ASSERT_TRUE(process.IsValid());
  ASSERT_EQ(kill(process.Pid(), SIGINT), 0);
  int exit_code = 0;
  ASSERT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, &exit_code));
  EXPECT_EQ(exit_code, 128 + SIGINT);
}

TEST(LaunchProcessTest, FailuresGiveAnInvalidProcess) {
  // The one case here that gets as far as a fork: the child's exec fails, its errno comes back
  // through the pipe, and LaunchProcess reaps it. The other two are turned down before the fork.
  EXPECT_FALSE(LaunchProcess({"/nonexistent/program"}, {}).IsValid());
  EXPECT_FALSE(LaunchProcess({}, {}).IsValid());
  LaunchOptions bad_fd;
  bad_fd.fds_to_remap = {{-1, 3}};
  EXPECT_FALSE(LaunchProcess({"/bin/true"}, bad_fd).IsValid());
}

}  // namespace
}  // namespace ostrel
