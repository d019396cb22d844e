#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_server.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "ostrel/net/server/tcp_server_socket.h"
#include "tests/fakes/test_driver_network.h"
#include "tests/support/headless_browser.h"
#include "velmoradriver/halvex/console_logger.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/geolocation_override_manager.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/net_util.h"
#include "velmoradriver/net/timeout.h"

namespace {

constexpr ostrel::TimeDelta kEventWait = ostrel::TimeDelta::FromSeconds(10);

// Serves one HTML page on every path of a 127.0.0.1 port: a secure origin,
// which geolocation needs.
class PageServer : public ostrel::net::HttpServer::Delegate {
 public:
  PageServer() : io_thread_("PageServer IO") {
    CHECK(io_thread_.StartWithOptions({ostrel::MessagePumpType::IO}));
    RunOnIOThread([this] {
      auto socket = std::make_unique<ostrel::net::TCPServerSocket>();
      CHECK_EQ(socket->ListenWithAddressAndPort("127.0.0.1", 0, 5), ostrel::net::OK);
      ostrel::net::IPEndPoint address;
      socket->GetLocalAddress(&address);
      url_ = "http://127.0.0.1:" + std::to_string(address.port()) + "/";
      server_ = std::make_unique<ostrel::net::HttpServer>(std::move(socket), this);
    });
  }
  ~PageServer() override {
    RunOnIOThread([this] { server_.reset(); });
    io_thread_.Stop();
  }

  const std::string& url() const { return url_; }

  void OnConnect(int connection_id) override {}
  void OnHttpRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info) override {
    ostrel::net::HttpServerResponseInfo response(200);
    response.SetBody("<!DOCTYPE html><title>page</title>", "text/html");
    server_->SendResponse(connection_id, response);
  }
  void OnWebSocketRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info) override {}
  void OnWebSocketMessage(int connection_id, std::string data) override {}
  void OnClose(int connection_id) override {}

 private:
  void RunOnIOThread(std::function<void()> task) {
    ostrel::WaitableEvent done;
    io_thread_.task_runner()->PostTask(FROM_HERE, [&] {
      task();
      done.Signal();
    });
    done.Wait();
  }

  ostrel::Thread io_thread_;
  std::unique_ptr<ostrel::net::HttpServer> server_;
  std::string url_;
};

// Counts the page's load events.
class LoadCounter : public DevToolsEventListener {
 public:
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override {
    loads_ += method == "Page.loadEventFired";
    return Status(kOk);
  }
  int loads() const { return loads_; }

 private:
  int loads_ = 0;
};

class PageOverridesBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(browser_.Start());
    http_client_ = std::make_unique<DevToolsHttpClient>(DevToolsEndpoint(NetAddress("127.0.0.1", browser_.port())),
                                                        network_.url_loader_factory(), network_.socket_factory(),
                                                        nullptr, std::set<WebViewType>(), "normal");
    ASSERT_TRUE(http_client_->Init(ostrel::TimeDelta::FromSeconds(30)).IsOk());
    WebViewInfoList views;
    ASSERT_TRUE(http_client_->GetWebViewInfoList(&views).IsOk());
    for (size_t i = 0; i < views.GetSize() && !page_; ++i) {
      if (views.Get(i).type == WebViewType::kPage) {
        page_ = http_client_->CreateClient(views.Get(i).id);
      }
    }
    ASSERT_TRUE(page_);
    page_->AddListener(&load_counter_);
  }

  // The page's value of `expression`, awaited when it is a promise.
  std::unique_ptr<ostrel::Value> Evaluate(const std::string& expression) {
    ostrel::DictionaryValue params;
    params.SetString("expression", expression);
    params.SetBoolean("returnByValue", true);
    params.SetBoolean("awaitPromise", true);
    std::unique_ptr<ostrel::DictionaryValue> result;
    Status status = page_->SendCommandAndGetResult("Runtime.evaluate", params, &result);
    EXPECT_TRUE(status.IsOk()) << status.message();
    ostrel::Value* value = nullptr;
    if (!result || !result->Get("result.value", &value)) {
      ADD_FAILURE() << "no value for " << expression;
      return std::make_unique<ostrel::Value>();
    }
    return value->Clone();
  }

  Status Navigate(const std::string& url) {
    Status status = page_->SendCommand("Page.enable", ostrel::DictionaryValue());
    if (status.IsError()) {
      return status;
    }
    const int loads_before = load_counter_.loads();
    ostrel::DictionaryValue params;
    params.SetString("url", url);
    status = page_->SendCommand("Page.navigate", params);
    return status.IsError() ? status : WaitFor([&] { return load_counter_.loads() > loads_before; });
  }

  // Processes the page's events until `condition` holds.
  Status WaitFor(std::function<bool()> condition) {
    DevToolsClient::EventLoopCondition check = [condition](bool* is_condition_met) {
      *is_condition_met = condition();
      return Status(kOk);
    };
    return page_->HandleEventsUntil(check, Timeout(kEventWait));
  }

  TestDriverNetwork network_;
  HeadlessBrowser browser_;
  std::unique_ptr<DevToolsHttpClient> http_client_;
  // Declared before the client, which must not outlive its listeners.
  LoadCounter load_counter_;
  std::unique_ptr<DevToolsClient> page_;
};

TEST_F(PageOverridesBrowserTest, AnAlertIsSeenAndAccepted) {
  JavaScriptDialogManager dialogs(page_.get(), http_client_->GetBrowserInfo());
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  Evaluate("setTimeout(() => alert('hello from the page'), 0); 1");
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDialogOpen(); }).IsOk());

  std::string message, type;
  ASSERT_TRUE(dialogs.GetDialogMessage(&message).IsOk());
  ASSERT_TRUE(dialogs.GetTypeOfDialog(&type).IsOk());
  EXPECT_EQ("hello from the page", message);
  EXPECT_EQ("alert", type);
  ASSERT_TRUE(dialogs.HandleDialog(true, nullptr).IsOk());
  EXPECT_FALSE(dialogs.IsDialogOpen());
  // The page runs scripts again once the alert is gone.
  EXPECT_EQ(ostrel::Value(7), *Evaluate("3 + 4"));
}

TEST_F(PageOverridesBrowserTest, ConsoleOutputAndUncaughtExceptionsReachTheBrowserLog) {
  SessionLog log("browser", LogLevel::kAll);
  ConsoleLogger logger(&log);
  page_->AddListener(&logger);
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  Evaluate("console.log('greeting', 42); setTimeout(() => { throw new Error('boom'); }, 0); 1");

  std::vector<std::string> entries;
  ASSERT_TRUE(WaitFor([&] {
                std::unique_ptr<ostrel::ListValue> batch = log.GetAndClearEntries();
                for (const ostrel::Value& entry : *batch) {
                  std::string level, source, text;
                  entry.GetDict().GetString("level", &level);
                  entry.GetDict().GetString("source", &source);
                  entry.GetDict().GetString("message", &text);
                  entries.push_back(level + " " + source + " " + text);
                }
                return entries.size() >= 2;
              }).IsOk());
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("INFO console-api", entries[0].substr(0, 16)) << entries[0];
  EXPECT_NE(std::string::npos, entries[0].find(" \"greeting\" 42")) << entries[0];
  EXPECT_EQ("SEVERE javascript", entries[1].substr(0, 17)) << entries[1];
  EXPECT_NE(std::string::npos, entries[1].find("Uncaught Error: boom")) << entries[1];
}

TEST_F(PageOverridesBrowserTest, DeviceMetricsShowInTheWindowSize) {
  const DeviceMetrics metrics(412, 732, 1, false, false);
  MobileEmulationOverrideManager emulation(page_.get(), &metrics);
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  EXPECT_EQ(ostrel::Value(412), *Evaluate("window.innerWidth"));
}

TEST_F(PageOverridesBrowserTest, TheGeolocationOverrideIsReadBackByThePage) {
  DevToolsClientImpl browser_client(network_.socket_factory(), browser_.browser_websocket_url(), "browser");
  ASSERT_TRUE(browser_client.ConnectIfNecessary().IsOk());
  ostrel::DictionaryValue grant;
  auto permissions = std::make_unique<ostrel::ListValue>();
  permissions->AppendString("geolocation");
  grant.Set("permissions", std::move(permissions));
  ASSERT_TRUE(browser_client.SendCommand("Browser.grantPermissions", grant).IsOk());

  GeolocationOverrideManager geolocation(page_.get());
  ASSERT_TRUE(page_->ConnectIfNecessary().IsOk());
  ASSERT_TRUE(geolocation.OverrideGeolocation({48.5, -2.25, 10}).IsOk());
  PageServer server;
  ASSERT_TRUE(Navigate(server.url()).IsOk());
  EXPECT_EQ("48.5,-2.25", Evaluate(R"(new Promise((ok, fail) =>
      navigator.geolocation.getCurrentPosition(p => ok(p.coords.latitude + ',' + p.coords.longitude),
                                               e => fail(e.message))))")
                              ->GetString());
}

}  // namespace
