/*
 * Runs short shell scripts and system programs as children and checks how a Process handle waits
 * for, signals, reaps and hands over its child. Where timing matters, a pipe puts both sides in
 * step: the child reports that it is ready, or blocks until the test writes to it. Several tests
 * then ask the kernel directly, with waitpid, kill or /proc, whether a child is reaped, since the
 * handle's own answer comes from the status it has stored.
 */
#include "ostrel/base/process/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/process/processes_with_argument.h"
#include "ostrel/base/process/test_pipe.h"

namespace ostrel {
namespace {

// Generous, so that a slow machine does not fail a test; the waits end soon after the child does.
constexpr TimeDelta kChildTimeout = TimeDelta::FromSeconds(10);

Process StartShell(const std::string& script, std::vector<std::pair<int, int>> fds_to_remap = {}) {
  LaunchOptions options;
  options.fds_to_remap = std::move(fds_to_remap);
  return LaunchProcess({"/bin/sh", "-c", script}, options);
}

// A shell that has set itself up (say, ignored SIGTERM) before it goes on.
Process StartReadyShell(const std::string& setup, const std::string& then) {
  // The child's descriptor 3 carries the ready line, which leaves its standard streams alone.
  TestPipe ready;
  Process process = StartShell(setup + "; echo ready >&3; " + then, {{ready.write_fd(), 3}});
  ready.CloseWrite();
  // Returns only after `setup` has run. Without this a SIGTERM could arrive before the trap is in
  // place and end the shell.
  EXPECT_EQ(ready.Read(/*one_line=*/true), "ready");
  return process;
}

// ECHILD means there is nothing left to wait for. A running child would give 0, and a zombie its
// own id, in which case this very call would have reaped it.
bool IsReaped(ProcessId pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(ProcessTest, ExitCodesAndTerminationStatuses) {
  const struct {
    const char* script;
    TerminationStatus status;
    int exit_code;
  } cases[] = {
      {"exit 0", NORMAL_TERMINATION, 0},
      {"exit 3", ABNORMAL_TERMINATION, 3},
      {"exit 24", ABNORMAL_TERMINATION, 24},
      {"kill -TERM $$", PROCESS_WAS_KILLED, 128 + SIGTERM},
      {"kill -KILL $$", PROCESS_WAS_KILLED, 128 + SIGKILL},
      {"ulimit -c 0; kill -SEGV $$", PROCESS_CRASHED, 128 + SIGSEGV},
      {"ulimit -c 0; kill -ABRT $$", PROCESS_CRASHED, 128 + SIGABRT},
      {"kill -INT $$", PROCESS_WAS_KILLED, 128 + SIGINT},
      {"kill -USR1 $$", PROCESS_CRASHED, 128 + SIGUSR1},
      {"kill -HUP $$", PROCESS_CRASHED, 128 + SIGHUP},
  };
  // A script that signals itself with `kill ... $$` ends by that signal, not by an exit status.
  // The core limit of 0 keeps the crash cases from leaving core files behind.
  for (const auto& c : cases) {
    Process process = StartShell(c.script);
    ASSERT_TRUE(process.IsValid());
    int exit_code = -1;
    ASSERT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, &exit_code)) << c.script;
    EXPECT_EQ(exit_code, c.exit_code) << c.script;
    // The wait above has already reaped the child, so this status can only come from the handle's
    // stored copy. Decoding the raw value by hand must give the same code, for instance 3 for
    // "exit 3" and 143 for SIGTERM.
    int wait_status = 0;
    EXPECT_EQ(process.GetTerminationStatus(&wait_status), c.status) << c.script;
    EXPECT_EQ(WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status), c.exit_code);
    EXPECT_TRUE(IsReaped(process.Pid()));
  }
}

TEST(ProcessTest, StillRunningThenNormalTermination) {
  TestPipe input;
  // The shell blocks in `read` until a line arrives, so it is certain to be running at the first
  // check.
  Process process = StartShell("read line; exit 0", {{input.read_fd(), STDIN_FILENO}});
  ASSERT_TRUE(process.IsValid());
  // Starts at a value other than 0, to show that a running child sets it to 0.
  int wait_status = -1;
  EXPECT_EQ(process.GetTerminationStatus(&wait_status), STILL_RUNNING);
  EXPECT_EQ(wait_status, 0);

  // The newline is needed: it is what completes the shell's `read`.
  ASSERT_EQ(write(input.write_fd(), "go\n", 3), 3);
  const TimeTicks deadline = TimeTicks::Now() + kChildTimeout;
  TerminationStatus status = STILL_RUNNING;
  // Polls with GetTerminationStatus itself, so that this call, and not a wait, is the one that
  // notices the end and reaps.
  while (status == STILL_RUNNING && TimeTicks::Now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    status = process.GetTerminationStatus(&wait_status);
  }
  EXPECT_EQ(status, NORMAL_TERMINATION);
  EXPECT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(process.GetTerminationStatus(nullptr), NORMAL_TERMINATION);  // kept after the reap
}

TEST(ProcessTest, WaitTimesOutThenTerminateEndsWithSigterm) {
  Process process = LaunchProcess({"/bin/sleep", "30"}, {});
  ASSERT_TRUE(process.IsValid());
  // A wait that times out must leave the child running and the handle usable for the Terminate
  // that follows.
  EXPECT_FALSE(process.WaitForExitWithTimeout(TimeDelta::FromMilliseconds(5), nullptr));
  EXPECT_TRUE(process.Terminate(0, /*wait=*/true));
  int wait_status = 0;
  EXPECT_EQ(process.GetTerminationStatus(&wait_status), PROCESS_WAS_KILLED);
  EXPECT_EQ(WTERMSIG(wait_status), SIGTERM);
  EXPECT_TRUE(IsReaped(process.Pid()));
  EXPECT_TRUE(process.Terminate(0, true));  // ended: not signalled again
}

TEST(ProcessTest, TerminateOfAChildIgnoringSigtermEndsInSigkill) {
  // An ignored signal stays ignored across an exec, so the sleep ignores SIGTERM just as the shell
  // did. The exec also keeps the process id, so no second process is left behind.
  Process process = StartReadyShell("trap '' TERM", "exec /bin/sleep 30");
  ASSERT_TRUE(process.IsValid());
  // The short wait is spent in full on SIGTERM before SIGKILL goes out, so it sets how long this
  // test takes.
  EXPECT_TRUE(process.Terminate(0, /*wait=*/true, TimeDelta::FromMilliseconds(50)));
  int wait_status = 0;
  EXPECT_EQ(process.GetTerminationStatus(&wait_status), PROCESS_WAS_KILLED);
  EXPECT_EQ(WTERMSIG(wait_status), SIGKILL);
  EXPECT_TRUE(IsReaped(process.Pid()));
}

TEST(ProcessTest, TerminateWithoutWaitOnlySendsSigterm) {
  Process process = StartReadyShell("trap '' TERM", "exec /bin/sleep 30");
  ASSERT_TRUE(process.IsValid());
  EXPECT_TRUE(process.Terminate(0, /*wait=*/false));
  // Still running after the signal, which shows that no SIGKILL followed.
  EXPECT_FALSE(process.WaitForExitWithTimeout(TimeDelta::FromMilliseconds(20), nullptr));
  // Sent directly, because Terminate would begin with the SIGTERM that this child ignores.
  ASSERT_EQ(kill(process.Pid(), SIGKILL), 0);
  EXPECT_TRUE(process.WaitForExitWithTimeout(kChildTimeout, nullptr));
}

TEST(ProcessTest, HandlesWithoutAProcessAreNeverSignalled) {
  // To kill(), 0 means the caller's process group and -1 every process it may signal, so neither
  // may ever get that far.
  for (ProcessId pid : {0, -1}) {
    Process process(pid);
    EXPECT_FALSE(process.IsValid());
    EXPECT_FALSE(process.Terminate(0, true, TimeDelta()));
    EXPECT_FALSE(process.WaitForExitWithTimeout(TimeDelta(), nullptr));
    EXPECT_EQ(process.GetTerminationStatus(nullptr), LAUNCH_FAILED);
  }
  // kill(0, ...) would reach the caller's own process group: check in a
  // child that leads a group of its own and notes any SIGTERM.
  EXPECT_EXIT(
      {
        setpgid(0, 0);
        static volatile sig_atomic_t signalled = 0;
        signal(SIGTERM, [](int) { signalled = 1; });
        Process(0).Terminate(0, false);
        Process(0).Terminate(0, true, TimeDelta());
        _exit(signalled ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ProcessTest, DestroyingTheHandleReapsAnEndedChild) {
  // Declared outside the block, because it is needed after the handle is gone.
  ProcessId pid;
  {
    Process process = LaunchProcess({"/bin/true"}, {});
    ASSERT_TRUE(process.IsValid());
    pid = process.Pid();
    // Reading the state from /proc leaves the zombie in place; waitpid would reap it and leave
    // nothing for the destructor to do.
    const FilePath stat_file("/proc/" + std::to_string(pid) + "/stat");
    const TimeTicks deadline = TimeTicks::Now() + kChildTimeout;
    std::string stat;
    // Wait until it is a zombie, without reaping it.
    while (TimeTicks::Now() < deadline && ReadFileToString(stat_file, &stat) &&
           stat.find(") Z ") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The child must be a zombie by now, as the destructor at the end of this block makes a single
    // attempt that does not block.
    ASSERT_NE(stat.find(") Z "), std::string::npos);
  }
  EXPECT_TRUE(IsReaped(pid));
}

TEST(ProcessTest, ChildReapedElsewhereCountsAsEnded) {
  Process process = LaunchProcess({"/bin/true"}, {});
  ASSERT_TRUE(process.IsValid());
  // Takes the status away behind the handle's back. Since this call blocks, the child has surely
  // ended before the handle is asked.
  ASSERT_EQ(waitpid(process.Pid(), nullptr, 0), process.Pid());
  int wait_status = 0;
  // The handle's own waitpid now fails with ECHILD, which it records as ended in an unknown way.
  // The calls below answer from that record: Terminate succeeds without a signal, and the exit
  // code is -1.
  EXPECT_EQ(process.GetTerminationStatus(&wait_status), ABNORMAL_TERMINATION);
  EXPECT_EQ(wait_status, Process::kUnknownWaitStatus);
  EXPECT_TRUE(process.Terminate(0, true));
  int exit_code = 0;
  EXPECT_TRUE(process.WaitForExitWithTimeout(TimeDelta(), &exit_code));
  EXPECT_EQ(exit_code, -1);
}

TEST(ProcessTest, MovingHandsOverTheChild) {
  Process first = LaunchProcess({"/bin/true"}, {});
  const ProcessId pid = first.Pid();
  Process second(std::move(first));
  EXPECT_FALSE(first.IsValid());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(second.Pid(), pid);
  // An empty handle as the target: the assignment has no earlier child to reap.
  Process third;
  third = std::move(second);
  EXPECT_EQ(third.Pid(), pid);
  EXPECT_TRUE(third.WaitForExitWithTimeout(kChildTimeout, nullptr));
}

TEST(ProcessTest, KillProcessGroupEndsTheHelpersOfTheLeader) {
  TestPipe helper_pid;
  LaunchOptions options;
  options.new_process_group = true;
  options.fds_to_remap = {{helper_pid.write_fd(), 3}};
  // The shell starts a helper in the background, reports the helper's id on descriptor 3 and
  // waits, so both are alive when the group is killed.
  Process leader = LaunchProcess({"/bin/sh", "-c", "sleep 30 & echo $! >&3; exec 3>&-; wait"}, options);
  ASSERT_TRUE(leader.IsValid());
  helper_pid.CloseWrite();
  // One line only: the helper inherited descriptor 3 and holds it for its 30 seconds, so reading
  // to the end of the pipe would take that long.
  const ProcessId helper = std::stoi(helper_pid.Read(/*one_line=*/true));
  EXPECT_EQ(getpgid(helper), leader.Pid());
  EXPECT_TRUE(leader.KillProcessGroup(TimeTicks::Now() + kChildTimeout));
  EXPECT_TRUE(FindLiveProcessesInGroup(leader.Pid()).empty());
  // The leader is left to its owner to reap (its id still names it); once
  // reaped, its id names no group for us any more.
  EXPECT_EQ(kill(leader.Pid(), 0), 0);
  int exit_code = 0;
  // The leader was killed along with its group, and its status is still there to collect: 128 + 9
  // = 137.
  ASSERT_TRUE(leader.WaitForExitWithTimeout(kChildTimeout, &exit_code));
  EXPECT_EQ(exit_code, 128 + SIGKILL);
  // Refused at once, without using up the deadline, because the stored status shows that the
  // leader is reaped.
  EXPECT_FALSE(leader.KillProcessGroup(TimeTicks::Now() + kChildTimeout));
}

TEST(ProcessTest, KillProcessGroupRefusesAChildInOurGroup) {
  // Launched without `new_process_group`, so the child stays in the group of the test itself,
  // which a group kill must not reach.
  Process child = StartShell("sleep 30");
  ASSERT_TRUE(child.IsValid());
  EXPECT_FALSE(child.KillProcessGroup(TimeTicks::Now() + kChildTimeout));
  // The refusal left the child running; end it here rather than leave it to its sleep.
  EXPECT_TRUE(child.Terminate(0, true));
}

}  // namespace
}  // namespace ostrel
