// In a binary of its own: it sets the process's command line and driver log.

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/system/command_line.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/browser_leftovers.h"
#include "tests/support/velmora_launcher.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/halvex_launcher.h"
#include "velmoradriver/logging.h"

namespace {

// What a session learns from its browser.
struct Session {
  std::string browser_version;
  std::vector<std::string> web_view_ids;
  // The script's result as JSON text, so that the live and the replayed value can be compared as
  // strings.
  std::string evaluated;
};

// Both launches use the same capabilities; only the process's command line decides between
// starting a browser and replaying. An ASSERT here leaves just this function, so callers wrap it
// in ASSERT_NO_FATAL_FAILURE before they use the browser.
void Launch(TestDriverNetwork& network, std::unique_ptr<Browser>* browser) {
  Capabilities capabilities;
  capabilities.switches.SetSwitch("headless");
  // The browser's sandbox refuses to run as root.
  if (geteuid() == 0) capabilities.switches.SetSwitch("no-sandbox");
  Status status = LaunchBrowser(network.url_loader_factory(), network.socket_factory(), nullptr, capabilities, {},
                                browser, /*w3c=*/true);
  ASSERT_TRUE(status.IsOk()) << status.message();
}

// Sends the same commands in the same order for the live and the replayed session, since the
// replay can answer only with what the log recorded.
void RunSession(Browser& browser, Session* session) {
  session->browser_version = browser.GetBrowserInfo().browser_version;
  ASSERT_TRUE(browser.GetWebViewIds(&session->web_view_ids, true).IsOk());
  ASSERT_FALSE(session->web_view_ids.empty());
  WebView* web_view = nullptr;
  ASSERT_TRUE(browser.GetWebViewById(session->web_view_ids.front(), &web_view).IsOk());
  ASSERT_TRUE(web_view->ConnectIfNecessary().IsOk());
  std::unique_ptr<ostrel::Value> result;
  // The text value contains quotes, a closing brace ahead of an opening one and a lone bracket. A
  // log reader that matched brackets without regard to JSON strings would misjudge where the
  // logged message ends.
  Status status = web_view->EvaluateScript(std::string(), "({sum: 1 + 2, text: 'a \"}\" {['})", false, &result);
  ASSERT_TRUE(status.IsOk()) << status.message();
  ASSERT_TRUE(result);
  ASSERT_TRUE(ostrel::JsonWriter::Write(*result, &session->evaluated));
}

TEST(LauncherReplayBrowserTest, ReplaysALogRecordedWithReplayable) {
  VelmoraLauncher launcher;
  ASSERT_TRUE(launcher.Install());
  ostrel::OwnedTempDir logs;
  ASSERT_TRUE(logs.CreateUnique());
  const ostrel::FilePath recorded = logs.GetPath().Append("recorded.log");
  const ostrel::FilePath replayed = logs.GetPath().Append("replayed.log");

  const std::string log_path_switch = "--log-path=" + recorded.value();
  const char* const argv[] = {"velmoradriver", log_path_switch.c_str(), "--log-level=DEBUG", "--replayable",
                              "--disable-build-check"};
  // The count must equal the number of entries in argv. InitLogging comes after it because the log
  // path and level are switches.
  ASSERT_TRUE(ostrel::CommandLine::Init(5, argv));
  ASSERT_TRUE(InitLogging(9515));

  Session live;
  ostrel::FilePath profile;
  {
    TestDriverNetwork network;
    std::unique_ptr<Browser> browser;
    ASSERT_NO_FATAL_FAILURE(Launch(network, &browser));
    DesktopBrowser* desktop = nullptr;
    ASSERT_TRUE(browser->GetAsDesktop(&desktop).IsOk());
    // Copied out while the browser exists, as the check that the profile is gone comes after the
    // block has destroyed it.
    profile = ostrel::FilePath(desktop->GetCommandLine().GetSwitchValueASCII("user-data-dir"));
    // Not wrapped like Launch, so Quit still runs if an assertion inside fails.
    RunSession(*browser, &live);
    EXPECT_TRUE(browser->Quit().IsOk());
  }
  EXPECT_TRUE(BrowserAndProfileAreGone(profile));
  // The replay writes traffic lines of its own into the driver log, so it
  // reads a copy that nothing appends to.
  ASSERT_TRUE(ostrel::CopyFile(recorded, replayed));

  // Added only now, because during the first launch it would have caused a replay instead of a
  // recording. It must also precede the second TestDriverNetwork, whose socket factory depends on
  // it.
  ostrel::CommandLine::ForCurrentProcess()->AppendSwitchASCII("devtools-replay", replayed.value());
  Session replay;
  {
    // Its socket factory plays the log back.
    TestDriverNetwork network;
    std::unique_ptr<Browser> browser;
    ASSERT_NO_FATAL_FAILURE(Launch(network, &browser));
    DesktopBrowser* desktop = nullptr;
    ASSERT_TRUE(browser->GetAsDesktop(&desktop).IsOk());
    EXPECT_FALSE(desktop->GetCommandLine().HasSwitch("user-data-dir")) << "no browser is started";
    RunSession(*browser, &replay);
    EXPECT_TRUE(browser->Quit().IsOk());
  }

  EXPECT_EQ(replay.browser_version, launcher.version());
  EXPECT_EQ(replay.browser_version, live.browser_version);
  // A newly started browser would give its pages other ids, so equal ids show that the answers
  // came from the log.
  EXPECT_EQ(replay.web_view_ids, live.web_view_ids);
  // Anchors the comparison to a known value, 1 + 2 = 3, since two equally wrong results would also
  // be equal.
  EXPECT_NE(live.evaluated.find("\"sum\":3"), std::string::npos) << live.evaluated;
  EXPECT_EQ(replay.evaluated, live.evaluated);
}

}  // namespace
