/*
 * Runs WebViewImpl against a real browser that loads pages from a local test server. Each test
 * opens its own view, navigates it, and checks the returned status, the time taken or the state of
 * the page afterwards. The served pages are built to load slowly, hang, open a dialog or hold a
 * cross-site frame, so that each way a navigation wait can end is reached on purpose.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/frame_tracker.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"

namespace {

// A loopback port that nothing listens on. The browser refuses well-known
// ports such as 1 outright (net::ERR_UNSAFE_PORT), so take a free one.
int ClosedPort() {
  // The zeroed address asks for port 0, which lets the system choose a free port, and getsockname
  // then reads the choice back. listen is never called, so connections are refused. After close
  // nothing reserves the port, so it should be used right away.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(fd);
  return ntohs(address.sin_port);
}

// The timing checks are set relative to this delay, so it must stay well above their margins of
// 100 and 500 milliseconds.
constexpr ostrel::TimeDelta kSlowScriptDelay = ostrel::TimeDelta::FromSeconds(2);

// Answers after kSlowScriptDelay.
TestPage SlowScript() {
  TestPage script("document.title = 'loaded';");
  script.content_type = "text/javascript";
  script.delay = kSlowScriptDelay;
  return script;
}

// As a subresource this holds back the page's load event for good, so the load can end only by
// being stopped.
TestPage NeverAnsweredScript() {
  TestPage script("");
  script.hangs = true;
  return script;
}

class WebViewImplBrowserTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(page_.Start()); }

  // Returns the error message when the address can't be read, so that a failing comparison shows
  // the reason and not just an empty string.
  static std::string UrlOf(WebView* view) {
    std::string url;
    Status status = view->GetUrl(&url);
    return status.IsOk() ? url : status.message();
  }

  // The async scripts do not hold up parsing but do delay the load event, which is what separates
  // "eager" from "normal". The server is declared before page_, so it is destroyed after it and
  // stays up as long as the browser page exists.
  TestPageServer pages_{{
      {"/slow", "<html><body>slow<script async src='/slow.js'></script></body></html>"},
      {"/slow.js", SlowScript()},
      {"/never", "<html><body>never<script async src='/hang.js'></script></body></html>"},
      {"/hang.js", NeverAnsweredScript()},
      {"/alert", "<html><body><script>alert('during load')</script></body></html>"},
      // The frame is on another site, so that the browser runs it as a target of its own.
      {"/outer",
       "<html><body><script>const frame = document.createElement('iframe');"
       " frame.src = 'http://localhost:' + location.port + '/inner';"
       " document.body.appendChild(frame);</script></body></html>"},
      {"/inner", "<html><body>/inner</body></html>"},
      {"/first", "<html><body>/first</body></html>"},
      {"/second", "<html><body>/second</body></html>"},
  }};
  BrowserPage page_;
};

TEST_F(WebViewImplBrowserTest, EachStrategyWaitsForWhatItPromises) {
  struct Case {
    const char* strategy;
    bool waits_for_load;
  } cases[] = {{"normal", true}, {"eager", false}, {"none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strategy);
    std::unique_ptr<WebViewImpl> view = page_.OpenPage({.page_load_strategy = c.strategy});
    ASSERT_TRUE(view);
    const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
    // The strategy name is added as a query, for example "/slow?eager", so each round loads a
    // different URL.
    Status status = BrowserPage::Navigate(view.get(), pages_.Url("/slow?") + c.strategy,
                                          Timeout(ostrel::TimeDelta::FromSeconds(30)));
    ASSERT_TRUE(status.IsOk()) << status.message();
    const ostrel::TimeDelta elapsed = ostrel::TimeTicks::Now() - start;
    if (c.waits_for_load) {
      // With the 2 second script, "normal" must take at least 1.9 seconds, while the other two
      // must finish in under 1.5. The gap between the limits keeps small timing differences from
      // blurring the result.
      EXPECT_GE(elapsed, kSlowScriptDelay - ostrel::TimeDelta::FromMilliseconds(100));
    } else {
      EXPECT_LT(elapsed, kSlowScriptDelay - ostrel::TimeDelta::FromMilliseconds(500));
    }
    // "eager" still has to wait until the document is parsed, so "interactive" and "complete" are
    // both fine here. "none" promises nothing about the state and is not checked.
    if (std::string(c.strategy) == "eager") {
      std::unique_ptr<ostrel::Value> ready_state;
      ASSERT_TRUE(view->EvaluateScript("", "document.readyState", false, &ready_state).IsOk());
      EXPECT_NE(ready_state->GetString(), "loading");
    }
  }
}

TEST_F(WebViewImplBrowserTest, ARefusedConnectionFailsTheNavigation) {
  std::unique_ptr<WebViewImpl> view = page_.OpenPage();
  ASSERT_TRUE(view);
  EXPECT_EQ(BrowserPage::Navigate(view.get(), "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                                  Timeout(ostrel::TimeDelta::FromSeconds(30)))
                .message(),
            "unknown error: net::ERR_CONNECTION_REFUSED");
}

// The alert opens while the document is being parsed and blocks it, so the load cannot finish. The
// wait has to report the dialog and not run into the 30 second timeout.
TEST_F(WebViewImplBrowserTest, AnAlertDuringTheLoadEndsTheWait) {
  std::unique_ptr<WebViewImpl> view = page_.OpenPage();
  ASSERT_TRUE(view);
  Status status = BrowserPage::Navigate(view.get(), pages_.Url("/alert"), Timeout(ostrel::TimeDelta::FromSeconds(30)));
  EXPECT_EQ(status.code(), kUnexpectedAlertOpen) << status.message();
}

TEST_F(WebViewImplBrowserTest, ALoadThatNeverEndsIsStoppedAfterThePageLoadTimeout) {
  std::unique_ptr<WebViewImpl> view = page_.OpenPage();
  ASSERT_TRUE(view);
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  Status status = BrowserPage::Navigate(view.get(), pages_.Url("/never"), Timeout(ostrel::TimeDelta::FromSeconds(1)));
  // The status stays kTimeout even though stopping the load worked.
  EXPECT_EQ(status.code(), kTimeout) << status.message();
  // 11 seconds is the 1 second page load timeout plus the 10 seconds that the wait grants a
  // stopped load.
  EXPECT_LT(ostrel::TimeTicks::Now() - start, ostrel::TimeDelta::FromSeconds(11));

  // The stop ended the load.
  bool is_pending = true;
  // The navigation's own timeout is used up by now, so this probe needs a fresh one.
  Timeout probe_timeout(ostrel::TimeDelta::FromSeconds(10));
  ASSERT_TRUE(view->IsPendingNavigation(&probe_timeout, &is_pending).IsOk());
  EXPECT_FALSE(is_pending);
}

TEST_F(WebViewImplBrowserTest, ACrossSiteFrameIsATargetOfItsOwn) {
  std::unique_ptr<WebViewImpl> view = page_.OpenPage();
  ASSERT_TRUE(view);
  ASSERT_TRUE(
      BrowserPage::Navigate(view.get(), pages_.Url("/outer"), Timeout(ostrel::TimeDelta::FromSeconds(30))).IsOk());

  // The browser lists the out-of-process frame as an "iframe" target whose id
  // is the frame's id.
  std::unique_ptr<ostrel::Value> targets;
  ASSERT_TRUE(view->SendCommandAndGetResult("Target.getTargets", ostrel::DictionaryValue(), &targets).IsOk());
  const ostrel::ListValue* target_infos = nullptr;
  ASSERT_TRUE(targets->GetDict().GetList("targetInfos", &target_infos));
  // Stays empty if no iframe target is listed, which the assertion after the loop catches. The
  // page has a single frame, so at most one id is expected.
  std::string frame_id;
  for (const ostrel::Value& info : *target_infos) {
    std::string type;
    if (info.GetDict().GetString("type", &type) && type == "iframe") info.GetDict().GetString("targetId", &frame_id);
  }
  ASSERT_FALSE(frame_id.empty());

  // The view learns of the frame's target through events, which may arrive after the navigation is
  // done. The loop handles them every 50 milliseconds, at most about 200 times in 10 seconds.
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + ostrel::TimeDelta::FromSeconds(10);
  while (!view->IsFrameTarget(frame_id) && ostrel::TimeTicks::Now() < deadline) {
    ASSERT_TRUE(view->HandleReceivedEvents().IsOk());
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(50));
  }
  ASSERT_TRUE(view->IsFrameTarget(frame_id));
  WebView* frame_view = view->GetFrameTracker()->GetTargetForFrame(frame_id);
  ASSERT_NE(frame_view, nullptr);
  EXPECT_EQ(frame_view->GetId(), frame_id);
  std::unique_ptr<ostrel::Value> url;
  // The empty frame id means the frame view's own document, so getting the /inner address proves
  // that the script ran in the frame and not in the outer page.
  ASSERT_TRUE(frame_view->EvaluateScript("", "document.URL", false, &url).IsOk());
  EXPECT_EQ(url->GetString(), pages_.Url("/inner", "localhost"));
}

TEST_F(WebViewImplBrowserTest, GoesBackAndForwardThroughHistory) {
  std::unique_ptr<WebViewImpl> view = page_.OpenPage();
  ASSERT_TRUE(view);
  const Timeout timeout(ostrel::TimeDelta::FromSeconds(30));
  ASSERT_TRUE(BrowserPage::Navigate(view.get(), pages_.Url("/first"), timeout).IsOk());
  ASSERT_TRUE(BrowserPage::Navigate(view.get(), pages_.Url("/second"), timeout).IsOk());

  // TraverseHistory only starts the navigation, so the address is compared after the wait.
  ASSERT_TRUE(view->TraverseHistory(-1, &timeout).IsOk());
  ASSERT_TRUE(view->WaitForPendingNavigations("", timeout, true).IsOk());
  EXPECT_EQ(UrlOf(view.get()), pages_.Url("/first"));

  ASSERT_TRUE(view->TraverseHistory(1, &timeout).IsOk());
  ASSERT_TRUE(view->WaitForPendingNavigations("", timeout, true).IsOk());
  EXPECT_EQ(UrlOf(view.get()), pages_.Url("/second"));
  // Already at the newest entry.
  ASSERT_TRUE(view->TraverseHistory(1, &timeout).IsOk());
  // No wait comes before this check, because a step past the newest entry succeeds without sending
  // a navigation.
  EXPECT_EQ(UrlOf(view.get()), pages_.Url("/second"));
}

}  // namespace
