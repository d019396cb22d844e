/*
 * Runs one DevTools session twice, first against a headless browser while the driver log records
 * it, then from a copy of that log, and expects the same results. The command line and the logging
 * setup belong to the whole process, so the order counts: the browser starts, logging is
 * redirected, the live session runs, the log is copied, and only then does the replay begin.
 * RunSession is shared by both runs, because a replay can answer only the requests that were
 * recorded, in their order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/system/command_line.h"
#include "ostrel/base/time.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/log_replay/replay_http_client.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/sync_websocket_factory.h"

namespace {

// What the driver learns from the browser: its version, its targets, and the
// result of a script whose text holds braces and quotes.
struct Session {
  std::string browser_version;
  // Kept in the order in which the targets were listed, so comparing two sessions compares that
  // order too.
  std::vector<std::string> target_ids;
  std::string evaluated;
};

// An ASSERT that fails in here leaves only this function. The test then goes on with the fields
// filled so far, and its comparisons work on those.
void RunSession(DevToolsHttpClient& http_client, Session* session) {
  ASSERT_TRUE(http_client.Init(ostrel::TimeDelta::FromSeconds(30)).IsOk());
  session->browser_version = http_client.GetBrowserInfo()->browser_version;

  WebViewInfoList views;
  ASSERT_TRUE(http_client.GetWebViewInfoList(&views).IsOk());
  std::string page_id;
  for (size_t i = 0; i < views.GetSize(); ++i) {
    session->target_ids.push_back(views.Get(i).id);
    // Picks the first target of type page to attach to; the loop still runs on to collect the
    // remaining ids.
    if (page_id.empty() && views.Get(i).type == WebViewType::kPage) page_id = views.Get(i).id;
  }
  ASSERT_FALSE(page_id.empty());

  std::unique_ptr<DevToolsClient> client = http_client.CreateClient(page_id);
  ASSERT_TRUE(client->ConnectIfNecessary().IsOk());
  // Brings execution-context events into the log before the response.
  ASSERT_TRUE(client->SendCommand("Runtime.enable", ostrel::DictionaryValue()).IsOk());
  ostrel::DictionaryValue params;
  // The script's text value is say "}" {[ followed by one backslash. Its brackets do not balance,
  // and its quotes and backslash are escaped in the log, so the payload ends in the right place
  // only if the reader follows JSON strings.
  params.SetString("expression", "({sum: 1 + 2, text: 'say \"}\" {[' + '\\\\', list: [1, [2, {}]]})");
  // Asks for the object's contents in the answer, since a mere reference to a remote object would
  // leave nothing to compare.
  params.SetBoolean("returnByValue", true);
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = client->SendCommandAndGetResult("Runtime.evaluate", params, &result);
  ASSERT_TRUE(status.IsOk()) << status.message();
  ASSERT_TRUE(ostrel::JsonWriter::Write(*result, &session->evaluated));
}

// Passes no URL loader factory, as ReplayHttpClient takes the answers to its fetches from the log.
std::unique_ptr<ReplayHttpClient> MakeReplayHttpClient(int port, const SyncWebSocketFactory& socket_factory,
                                                       const ostrel::FilePath& log_path) {
  return std::make_unique<ReplayHttpClient>(DevToolsEndpoint(port), nullptr, socket_factory, nullptr,
                                            std::set<WebViewType>(), "normal", log_path);
}

TEST(LogReplayBrowserTest, ReplaysRecordedSessionWithoutBrowser) {
  ostrel::OwnedTempDir logs;
  ASSERT_TRUE(logs.CreateUnique());
  const ostrel::FilePath recorded = logs.GetPath().Append("recorded.log");
  const ostrel::FilePath replayed = logs.GetPath().Append("replayed.log");

  Session live;
  // Declared outside the block because the replay client is built with the same port after the
  // browser object is gone.
  int port = 0;
  {
    HeadlessBrowser browser;
    // Started before the log takes over stderr, so that the browser's own
    // output stays out of it.
    ASSERT_TRUE(browser.Start());
    port = browser.port();

    const std::string log_path_switch = "--log-path=" + recorded.value();
    // Traffic lines are logged at DEBUG, which --verbose lets through, and --replayable turns off
    // the shortening of displayed values, which would cut strings longer than 200 bytes.
    const char* const argv[] = {"velmoradriver", log_path_switch.c_str(), "--verbose", "--replayable"};
    ASSERT_TRUE(ostrel::CommandLine::Init(4, argv));
    ASSERT_TRUE(InitLogging(9515));

    TestDriverNetwork network;
    DevToolsHttpClient http_client(DevToolsEndpoint(port), network.url_loader_factory(), network.socket_factory(),
                                   nullptr, std::set<WebViewType>(), "normal");
    RunSession(http_client, &live);
  }
  // The replay writes traffic lines of its own into the driver log, so it
  // reads a copy that nothing appends to.
  ASSERT_TRUE(ostrel::CopyFile(recorded, replayed));

  ostrel::CommandLine::ForCurrentProcess()->AppendSwitchASCII("devtools-replay", replayed.value());
  SyncWebSocketFactory replay_sockets = CreateSyncWebSocketFactory(nullptr);
  std::unique_ptr<ReplayHttpClient> http_client = MakeReplayHttpClient(port, replay_sockets, replayed);
  Session replay;
  RunSession(*http_client, &replay);

  EXPECT_FALSE(live.browser_version.empty());
  EXPECT_EQ(replay.browser_version, live.browser_version);
  EXPECT_EQ(replay.target_ids, live.target_ids);
  // Looks at the live result by itself, because two sessions that both came back empty would also
  // be equal. The evaluated value is JSON text, so its quotes and backslash appear in escaped
  // form.
  EXPECT_NE(live.evaluated.find("say \\\"}\\\" {[\\\\"), std::string::npos) << live.evaluated;
  EXPECT_EQ(replay.evaluated, live.evaluated);
}

}  // namespace
