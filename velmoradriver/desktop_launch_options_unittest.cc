/*
 * Checks how capabilities and the driver's own switches become the environment, descriptors and
 * process group of a desktop browser. Each test fills a Capabilities and a CommandLine, passes
 * them to PrepareDesktopLaunchOptions and reads the DesktopLaunchOptions back, without starting a
 * browser. Descriptors are found through the remap list and tried out with real reads and writes,
 * so the tests don't depend on the numbers the system hands out.
 */
#include "velmoradriver/desktop_launch_options.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/system/command_line.h"
#include "tests/support/scoped_driver_option.h"
#include "velmoradriver/capabilities.h"

namespace {

// The descriptor that becomes `child_fd` in the browser, or -1.
int RemappedTo(const DesktopLaunchOptions& launch, int child_fd) {
  // Each pair holds the driver's descriptor first and its number in the browser second, so the
  // search goes by the second.
  for (const auto& [fd, target] : launch.options.fds_to_remap) {
    if (target == child_fd) return fd;
  }
  return -1;
}

std::string ReadSome(int fd) {
  // One read is enough, since the tests write two or four bytes beforehand. An error and the end
  // of the file both give an empty string.
  char buffer[16];
  const ssize_t size = read(fd, buffer, sizeof(buffer));
  return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : std::string();
}

TEST(DesktopLaunchOptionsTest, DefaultsInheritTheEnvironmentAndDiscardStderr) {
  Capabilities capabilities;
  ostrel::CommandLine command(ostrel::FilePath("/bin/velmora"));
  DesktopLaunchOptions launch;
  ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &command, &launch).IsOk());
  // Unset is not the same as an empty map: without a map the browser keeps the driver's
  // environment.
  EXPECT_FALSE(launch.options.environment.has_value());
  EXPECT_TRUE(launch.options.new_process_group);
  EXPECT_EQ(launch.options.parent_death_signal, SIGTERM);
  // Standard error is the single remapped descriptor, as no debugging pipe was asked for.
  ASSERT_EQ(launch.options.fds_to_remap.size(), 1u);
  const int stderr_fd = RemappedTo(launch, STDERR_FILENO);
  ASSERT_GE(stderr_fd, 0);
  EXPECT_EQ(write(stderr_fd, "x", 1), 1);  // "/dev/null" swallows it
  EXPECT_EQ(command.GetArgv().size(), 1u);
}

TEST(DesktopLaunchOptionsTest, VerboseDriversShowTheBrowsersStderr) {
  // Each option is tried alone, so one of them is enough to keep the browser's standard error.
  for (const auto& [option, value] :
       {std::pair<const char*, const char*>{"verbose", ""}, {"enable-halvex-logs", ""}, {"log-level", "ALL"}}) {
    SCOPED_TRACE(option);
    ScopedDriverOption driver_option(option, value);
    Capabilities capabilities;
    ostrel::CommandLine command(ostrel::FilePath("/bin/velmora"));
    DesktopLaunchOptions launch;
    ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &command, &launch).IsOk());
    EXPECT_EQ(RemappedTo(launch, STDERR_FILENO), -1);
  }
  // It is the value of "log-level" that counts: with "INFO" standard error is remapped again.
  ScopedDriverOption quieter("log-level", "INFO");
  Capabilities capabilities;
  ostrel::CommandLine command(ostrel::FilePath("/bin/velmora"));
  DesktopLaunchOptions launch;
  ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &command, &launch).IsOk());
  EXPECT_NE(RemappedTo(launch, STDERR_FILENO), -1);
}

TEST(DesktopLaunchOptionsTest, MinidumpsLogFileAndDetach) {
  Capabilities capabilities;
  capabilities.minidump_path = "/dumps";
  capabilities.log_path = "/logs/browser.log";
  capabilities.detach = true;
  ostrel::CommandLine command(ostrel::FilePath("/bin/velmora"));
  // The switch is there beforehand, so the count of 1 below shows that it is not added twice.
  command.AppendSwitch("enable-crash-reporter-for-testing");
  DesktopLaunchOptions launch;
  ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &command, &launch).IsOk());
  ASSERT_TRUE(launch.options.environment.has_value());
  const ostrel::EnvironmentMap& environment = *launch.options.environment;
  EXPECT_EQ(environment.at("HALVEX_HEADLESS"), "1");
  EXPECT_EQ(environment.at("BREAKPAD_DUMP_LOCATION"), "/dumps");
  EXPECT_EQ(environment.at("HALVEX_LOG_FILE"), "/logs/browser.log");
  EXPECT_TRUE(environment.count("PATH"));  // the driver's own environment too
  // A detached browser outlives the driver.
  EXPECT_TRUE(launch.options.new_process_group);
  // Zero asks for no signal, so the driver's end does not take the browser with it.
  EXPECT_EQ(launch.options.parent_death_signal, 0);
  const std::vector<std::string> argv = command.GetArgv();
  EXPECT_EQ(std::count(argv.begin(), argv.end(), "--enable-crash-reporter-for-testing"), 1);

  ostrel::CommandLine without(ostrel::FilePath("/bin/velmora"));
  DesktopLaunchOptions second;
  ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &without, &second).IsOk());
  EXPECT_TRUE(without.HasSwitch("enable-crash-reporter-for-testing"));
}

TEST(DesktopLaunchOptionsTest, ThePipeFormGivesTheBrowserDescriptorsThreeAndFour) {
  Capabilities capabilities;
  capabilities.switches.SetSwitch("remote-debugging-pipe");
  ostrel::CommandLine command(ostrel::FilePath("/bin/velmora"));
  DesktopLaunchOptions launch;
  ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &command, &launch).IsOk());
  // Directions are the browser's: it reads from 3 and writes to 4, so the driver's ends are the
  // opposite ones.
  const int browser_reads = RemappedTo(launch, 3);
  const int browser_writes = RemappedTo(launch, 4);
  ASSERT_GE(browser_reads, 0);
  ASSERT_GE(browser_writes, 0);
  ASSERT_EQ(write(launch.pipe_to_browser.get(), "to", 2), 2);
  EXPECT_EQ(ReadSome(browser_reads), "to");
  ASSERT_EQ(write(browser_writes, "from", 4), 4);
  EXPECT_EQ(ReadSome(launch.pipe_from_browser.get()), "from");
  EXPECT_EQ(launch.browser_fds.size(), 3u);  // both browser ends and stderr
}

}  // namespace
