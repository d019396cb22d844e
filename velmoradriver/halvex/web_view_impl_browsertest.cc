#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/location.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_server.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "ostrel/net/server/tcp_server_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/frame_tracker.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/net_util.h"
#include "velmoradriver/net/timeout.h"

namespace {

// A loopback port that nothing listens on. The browser refuses well-known
// ports such as 1 outright (net::ERR_UNSAFE_PORT), so take a free one.
int ClosedPort() {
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

constexpr ostrel::TimeDelta kSlowScriptDelay = ostrel::TimeDelta::FromSeconds(2);

// Serves the test pages on 127.0.0.1. "/slow.js" answers after two seconds,
// "/hang.js" never; every other path is a page of its own.
class TestPages : public ostrel::net::HttpServer::Delegate {
 public:
  TestPages() {
    io_.RunAndWait([this] {
      auto socket = std::make_unique<ostrel::net::TCPServerSocket>();
      ASSERT_EQ(socket->ListenWithAddressAndPort("127.0.0.1", 0, 5), ostrel::net::OK);
      server_ = std::make_shared<ostrel::net::HttpServer>(std::move(socket), this);
      ostrel::net::IPEndPoint address;
      ASSERT_EQ(server_->GetLocalAddress(&address), ostrel::net::OK);
      port_ = address.port();
    });
  }
  ~TestPages() override {
    io_.RunAndWait([this] { server_.reset(); });
  }

  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

  void OnConnect(int connection_id) override {}
  void OnHttpRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info) override {
    if (info.path == "/hang.js") return;
    ostrel::net::HttpServerResponseInfo response;
    if (info.path == "/slow.js") {
      response.SetBody("document.title = 'loaded';", "text/javascript");
      std::weak_ptr<ostrel::net::HttpServer> server = server_;
      io_.task_runner()->PostDelayedTask(
          FROM_HERE,
          [server, connection_id, response] {
            if (auto alive = server.lock()) alive->SendResponse(connection_id, response);
          },
          kSlowScriptDelay);
      return;
    }
    response.SetBody(PageFor(info.path.substr(0, info.path.find('?'))), "text/html");
    server_->SendResponse(connection_id, response);
  }
  void OnWebSocketRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info) override {}
  void OnWebSocketMessage(int connection_id, std::string data) override {}
  void OnClose(int connection_id) override {}

 private:
  std::string PageFor(const std::string& path) const {
    if (path == "/slow") return "<html><body>slow<script async src='/slow.js'></script></body></html>";
    if (path == "/never") return "<html><body>never<script async src='/hang.js'></script></body></html>";
    if (path == "/alert") return "<html><body><script>alert('during load')</script></body></html>";
    // Another site, so that the browser runs the frame as a target of its own.
    if (path == "/outer") return "<html><body><iframe src='" + Url("/inner", "localhost") + "'></iframe></body></html>";
    return "<html><body>" + path + "</body></html>";
  }

  ostrel::net::TestIOThread io_;
  std::shared_ptr<ostrel::net::HttpServer> server_;
  int port_ = 0;
};

class WebViewImplBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(browser_.Start());
    http_client_ = std::make_unique<DevToolsHttpClient>(DevToolsEndpoint(NetAddress("127.0.0.1", browser_.port())),
                                                        network_.url_loader_factory(), network_.socket_factory(),
                                                        nullptr, std::set<WebViewType>(), "normal");
    ASSERT_TRUE(http_client_->Init(ostrel::TimeDelta::FromSeconds(30)).IsOk());
  }

  // A connected view of the browser's first page.
  std::unique_ptr<WebViewImpl> OpenPage(const std::string& page_load_strategy) {
    WebViewInfoList views;
    EXPECT_TRUE(http_client_->GetWebViewInfoList(&views).IsOk());
    for (size_t i = 0; i < views.GetSize(); ++i) {
      if (views.Get(i).type != WebViewType::kPage) continue;
      const std::string id = views.Get(i).id;
      auto view = std::make_unique<WebViewImpl>(id, true, nullptr, http_client_->GetBrowserInfo(),
                                                http_client_->CreateClient(id), nullptr, page_load_strategy);
      Status status = view->ConnectIfNecessary();
      EXPECT_TRUE(status.IsOk()) << status.message();
      return view;
    }
    ADD_FAILURE() << "no page target";
    return nullptr;
  }

  // Navigates as the session does: the navigation, then the wait.
  static Status Navigate(WebView* view, const std::string& url, const Timeout& timeout) {
    Status status = view->Load(url, &timeout);
    if (status.IsError()) return status;
    return view->WaitForPendingNavigations("", timeout, true);
  }

  static std::string UrlOf(WebView* view) {
    std::string url;
    Status status = view->GetUrl(&url);
    return status.IsOk() ? url : status.message();
  }

  TestDriverNetwork network_;
  HeadlessBrowser browser_;
  std::unique_ptr<DevToolsHttpClient> http_client_;
  TestPages pages_;
};

TEST_F(WebViewImplBrowserTest, EachStrategyWaitsForWhatItPromises) {
  struct Case {
    const char* strategy;
    bool waits_for_load;
  } cases[] = {{"normal", true}, {"eager", false}, {"none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strategy);
    std::unique_ptr<WebViewImpl> view = OpenPage(c.strategy);
    ASSERT_TRUE(view);
    const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
    Status status =
        Navigate(view.get(), pages_.Url("/slow?") + c.strategy, Timeout(ostrel::TimeDelta::FromSeconds(30)));
    ASSERT_TRUE(status.IsOk()) << status.message();
    const ostrel::TimeDelta elapsed = ostrel::TimeTicks::Now() - start;
    if (c.waits_for_load) {
      EXPECT_GE(elapsed, kSlowScriptDelay - ostrel::TimeDelta::FromMilliseconds(100));
    } else {
      EXPECT_LT(elapsed, kSlowScriptDelay - ostrel::TimeDelta::FromMilliseconds(500));
    }
    if (std::string(c.strategy) == "eager") {
      std::unique_ptr<ostrel::Value> ready_state;
      ASSERT_TRUE(view->EvaluateScript("", "document.readyState", false, &ready_state).IsOk());
      EXPECT_NE(ready_state->GetString(), "loading");
    }
  }
}

TEST_F(WebViewImplBrowserTest, ARefusedConnectionFailsTheNavigation) {
  std::unique_ptr<WebViewImpl> view = OpenPage("normal");
  ASSERT_TRUE(view);
  EXPECT_EQ(Navigate(view.get(), "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                     Timeout(ostrel::TimeDelta::FromSeconds(30)))
                .message(),
            "unknown error: net::ERR_CONNECTION_REFUSED");
}

TEST_F(WebViewImplBrowserTest, AnAlertDuringTheLoadEndsTheWait) {
  std::unique_ptr<WebViewImpl> view = OpenPage("normal");
  ASSERT_TRUE(view);
  Status status = Navigate(view.get(), pages_.Url("/alert"), Timeout(ostrel::TimeDelta::FromSeconds(30)));
  EXPECT_EQ(status.code(), kUnexpectedAlertOpen) << status.message();
}

TEST_F(WebViewImplBrowserTest, ALoadThatNeverEndsIsStoppedAfterThePageLoadTimeout) {
  std::unique_ptr<WebViewImpl> view = OpenPage("normal");
  ASSERT_TRUE(view);
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  Status status = Navigate(view.get(), pages_.Url("/never"), Timeout(ostrel::TimeDelta::FromSeconds(1)));
  EXPECT_EQ(status.code(), kTimeout) << status.message();
  EXPECT_LT(ostrel::TimeTicks::Now() - start, ostrel::TimeDelta::FromSeconds(11));

  // The stop ended the load.
  bool is_pending = true;
  Timeout probe_timeout(ostrel::TimeDelta::FromSeconds(10));
  ASSERT_TRUE(view->IsPendingNavigation(&probe_timeout, &is_pending).IsOk());
  EXPECT_FALSE(is_pending);
}

TEST_F(WebViewImplBrowserTest, ACrossSiteFrameIsATargetOfItsOwn) {
  std::unique_ptr<WebViewImpl> view = OpenPage("normal");
  ASSERT_TRUE(view);
  ASSERT_TRUE(Navigate(view.get(), pages_.Url("/outer"), Timeout(ostrel::TimeDelta::FromSeconds(30))).IsOk());

  // The browser lists the out-of-process frame as an "iframe" target whose id
  // is the frame's id.
  std::unique_ptr<ostrel::Value> targets;
  ASSERT_TRUE(view->SendCommandAndGetResult("Target.getTargets", ostrel::DictionaryValue(), &targets).IsOk());
  const ostrel::ListValue* target_infos = nullptr;
  ASSERT_TRUE(targets->GetDict().GetList("targetInfos", &target_infos));
  std::string frame_id;
  for (const ostrel::Value& info : *target_infos) {
    std::string type;
    if (info.GetDict().GetString("type", &type) && type == "iframe") info.GetDict().GetString("targetId", &frame_id);
  }
  ASSERT_FALSE(frame_id.empty());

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
  ASSERT_TRUE(frame_view->EvaluateScript("", "document.URL", false, &url).IsOk());
  EXPECT_EQ(url->GetString(), pages_.Url("/inner", "localhost"));
}

TEST_F(WebViewImplBrowserTest, GoesBackAndForwardThroughHistory) {
  std::unique_ptr<WebViewImpl> view = OpenPage("normal");
  ASSERT_TRUE(view);
  const Timeout timeout(ostrel::TimeDelta::FromSeconds(30));
  ASSERT_TRUE(Navigate(view.get(), pages_.Url("/first"), timeout).IsOk());
  ASSERT_TRUE(Navigate(view.get(), pages_.Url("/second"), timeout).IsOk());

  ASSERT_TRUE(view->TraverseHistory(-1, &timeout).IsOk());
  ASSERT_TRUE(view->WaitForPendingNavigations("", timeout, true).IsOk());
  EXPECT_EQ(UrlOf(view.get()), pages_.Url("/first"));

  ASSERT_TRUE(view->TraverseHistory(1, &timeout).IsOk());
  ASSERT_TRUE(view->WaitForPendingNavigations("", timeout, true).IsOk());
  EXPECT_EQ(UrlOf(view.get()), pages_.Url("/second"));
  // Already at the newest entry.
  ASSERT_TRUE(view->TraverseHistory(1, &timeout).IsOk());
  EXPECT_EQ(UrlOf(view.get()), pages_.Url("/second"));
}

}  // namespace
