/*
 * Checks the replay of HTTP traffic at two levels: FetchUrlAndLog called directly on a log written
 * in the test, and the inherited Init and GetWebViewInfoList, which fetch through it, on a
 * recorded log. In both, the result of a call depends on how many entries the earlier calls used
 * up.
 */
#include "velmoradriver/log_replay/replay_http_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "velmoradriver/log_replay/test_logs.h"

namespace {

std::unique_ptr<ReplayHttpClient> MakeClient(const ostrel::FilePath& log_path, DevToolsHttpPolling polling = {}) {
  return std::make_unique<ReplayHttpClient>(DevToolsEndpoint(9222), nullptr, SyncWebSocketFactory(), nullptr,
                                            std::set<WebViewType>(), "normal", log_path, polling);
}

// The first call takes the list request and fails on its path. The second takes the list's
// response, which is no request. The third finds the version request and its response, and the
// fourth meets the end of the log.
TEST(ReplayHttpClientTest, PathMismatchUsesUpTheRecordedRequest) {
  const std::string stamp = "[1700000000.123][DEBUG]: ";
  TempLog log(stamp + "DevTools HTTP Request: http://127.0.0.1:9222/json/list\n" + stamp +
              "DevTools HTTP Response: [ ]\n" + stamp + "DevTools HTTP Request: http://127.0.0.1:9222/json/version\n" +
              stamp + "DevTools HTTP Response: {\n   \"Browser\": \"Halvex/1.2.3.4\"\n}\n");
  std::unique_ptr<ReplayHttpClient> client = MakeClient(log.path());
  std::string body;
  EXPECT_FALSE(client->FetchUrlAndLog("http://localhost:9222/json/version", &body));
  EXPECT_FALSE(client->FetchUrlAndLog("http://localhost:9222/json/version", &body))
      << "the list's answer is no request";
  // Host, port and query do not take part in the match.
  ASSERT_TRUE(client->FetchUrlAndLog("http://127.0.0.1:1/json/version?x=1", &body));
  EXPECT_EQ(body, "{\n   \"Browser\": \"Halvex/1.2.3.4\"\n}\n");
  EXPECT_FALSE(client->FetchUrlAndLog("http://127.0.0.1:9222/json/version", &body)) << "the log is over";
}

TEST(ReplayHttpClientTest, ReplaysRecordedFailuresToTheEndOfTheLog) {
  // Polling values of one millisecond keep the retry after the recorded failure from slowing the
  // test down.
  std::unique_ptr<ReplayHttpClient> client =
      MakeClient(TestLogPath("failed_http_requests.log"),
                 {ostrel::TimeDelta::FromMilliseconds(1), ostrel::TimeDelta::FromMilliseconds(1)});
  ASSERT_TRUE(client->Init(ostrel::TimeDelta::FromSeconds(10)).IsOk()) << "the first, failed version fetch is retried";
  EXPECT_EQ(client->GetBrowserInfo()->browser_version, "120.0.6099.224");

  WebViewInfoList views;
  ASSERT_TRUE(client->GetWebViewInfoList(&views).IsOk());
  ASSERT_EQ(views.GetSize(), 1u);
  EXPECT_EQ(views.Get(0).id, "PAGE1");
  // The same call succeeded just before; this time the next recorded answer is a failure, which
  // the client reports as an unreachable browser.
  EXPECT_EQ(client->GetWebViewInfoList(&views).code(), kBrowserNotReachable) << "recorded as failed";
}

}  // namespace
