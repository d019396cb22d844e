/*
 * Launches a browser with the command line and launch options the driver builds, then talks to it
 * until it reports its version. The port comes from a file in the profile, the HTTP check on that
 * port yields the websocket URL, and the browser-wide client connects there. The end of the test
 * has a fixed order: clients, then processes, then the profile, which the setup object owns.
 */
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/process/launch.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/threading/platform_thread.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/browser_leftovers.h"
#include "tests/support/scoped_driver_option.h"
#include "tests/support/velmora_launcher.h"
#include "velmoradriver/browser_wide_client.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/desktop_command_line.h"
#include "velmoradriver/desktop_launch_options.h"
#include "velmoradriver/devtools_wait.h"
#include "velmoradriver/halvex/browser_singleton_directory.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"

namespace {

using testing::HasSubstr;

// Bounds both the wait for the port file and the wait for the process group to end.
constexpr ostrel::TimeDelta kStartWait = ostrel::TimeDelta::FromSeconds(60);

// The port the browser writes into its profile once DevTools listens.
int WaitForDevToolsActivePort(const ostrel::FilePath& user_data_dir, ostrel::Process* process) {
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + kStartWait;
  // A browser that exits early ends the wait at once instead of using up the whole minute.
  while (ostrel::TimeTicks::Now() < deadline && process->GetTerminationStatus(nullptr) == ostrel::STILL_RUNNING) {
    std::string contents;
    if (ostrel::ReadFileToString(user_data_dir.Append("DevToolsActivePort"), &contents)) {
      std::vector<std::string> lines =
          ostrel::SplitString(contents, "\n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
      int port = 0;
      // Two non-empty lines are required, so a file caught while it holds only "1234" is read
      // again on the next round rather than taken as complete.
      if (lines.size() >= 2 && ostrel::StringToInt(lines[0], &port) && port > 0) return port;
    }
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(50));
  }
  // Zero covers both a timeout and a browser that has exited; the caller only needs to know that
  // there is no port.
  return 0;
}

TEST(DesktopBrowserStartTest, TheBuiltCommandLineStartsABrowserThatAnswers) {
  VelmoraLauncher launcher;
  ASSERT_TRUE(launcher.Install());
  ScopedDriverOption build_check("disable-build-check");

  Capabilities capabilities;
  capabilities.switches.SetSwitch("headless");
  // The browser's sandbox refuses to run as root.
  if (geteuid() == 0) capabilities.switches.SetSwitch("no-sandbox");
  auto setup = std::make_unique<DesktopLaunchSetup>();
  ASSERT_TRUE(PrepareDesktopLaunch(capabilities, setup.get()).IsOk());
  EXPECT_EQ(setup->command.GetProgram(), launcher.path());
  // Copied because the last check needs the path after setup has been destroyed.
  const ostrel::FilePath profile = setup->user_data_dir;

  DesktopLaunchOptions launch;
  // May add switches to the command, so it has to run before GetArgv below.
  ASSERT_TRUE(PrepareDesktopLaunchOptions(capabilities, &setup->command, &launch).IsOk());
  ostrel::Process process = ostrel::LaunchProcess(setup->command.GetArgv(), launch.options);
  // The remap list holds only raw descriptor numbers, so these owners must stay open until the
  // launch has returned. After that the driver's copies of the browser's ends are no longer
  // needed.
  launch.browser_fds.clear();
  ASSERT_TRUE(process.IsValid());

  const int port = WaitForDevToolsActivePort(profile, &process);
  ASSERT_GT(port, 0);
  TestDriverNetwork network;
  std::unique_ptr<DevToolsHttpClient> http_client;
  bool retry = false;
  Status status = WaitForDevToolsAndCheckVersion(DevToolsEndpoint(port), network.url_loader_factory(),
                                                 network.socket_factory(), capabilities, 60, &http_client, &retry,
                                                 LaunchKind::kDesktop, setup->command.GetProgram().value());
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_TRUE(retry);
  const BrowserInfo* info = http_client->GetBrowserInfo();
  EXPECT_EQ(info->browser_version, launcher.version());

  std::unique_ptr<DevToolsClient> browser_client;
  std::vector<std::unique_ptr<DevToolsEventListener>> listeners;
  ASSERT_TRUE(CreateBrowserWideDevToolsClient(DevToolsEndpoint(port), capabilities.perf_logging_prefs,
                                              network.socket_factory(), listeners, info->websocket_url, &browser_client)
                  .IsOk());
  ASSERT_TRUE(browser_client->ConnectIfNecessary().IsOk());
  std::unique_ptr<ostrel::DictionaryValue> result;
  ASSERT_TRUE(browser_client->SendCommandAndGetResult("Browser.getVersion", ostrel::DictionaryValue(), &result).IsOk());
  std::string user_agent;
  EXPECT_TRUE(result->GetString("userAgent", &user_agent));
  EXPECT_THAT(user_agent, HasSubstr("Halvex/" + launcher.version()));

  browser_client.reset();
  http_client.reset();
  // The whole group, helpers that name no profile too, ends before the
  // profile goes.
  EXPECT_TRUE(process.KillProcessGroup(ostrel::TimeTicks::Now() + kStartWait));
  EXPECT_TRUE(process.Terminate(0, true));
  // Has to come before the reset below, which deletes the profile this call is given.
  RemoveSingletonDirectory(profile);
  // Destroying the setup deletes the temporary profile and the extension directory.
  setup.reset();
  EXPECT_TRUE(BrowserAndProfileAreGone(profile));
}

}  // namespace
