/*
 * Runs real downloads over loopback, through the loader, the factory and a context on an IO
 * thread, against small blocking servers. The test thread starts a download and spins a RunLoop;
 * the result is posted back to it and quits the loop. Each OneShotServer answers on its own
 * thread, which its destructor joins, so a test ends only once its server is done.
 */
#include "ostrel/net/http/simple_url_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <thread>

#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/http/transitional_url_loader_factory_owner.h"
#include "ostrel/net/http/url_request_context.h"
#include "ostrel/net/http/url_request_context_builder.h"
#include "ostrel/net/http/url_request_context_getter.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"

namespace ostrel::net {
namespace {

// Only io_ is read from other threads; context_ is built, used and reset on the IO thread, so no
// lock is needed.
class TestContextGetter : public URLRequestContextGetter {
 public:
  explicit TestContextGetter(std::shared_ptr<SingleThreadTaskRunner> io) : io_(std::move(io)) {}

  URLRequestContext* GetURLRequestContext() override {
    if (!context_) {
      URLRequestContextBuilder builder;
      builder.set_user_agent("VelmoraDriver");
      context_ = builder.Build();
    }
    return context_.get();
  }
  std::shared_ptr<SingleThreadTaskRunner> GetNetworkTaskRunner() const override { return io_; }
  // On the IO thread.
  void DestroyContext() { context_.reset(); }

 private:
  const std::shared_ptr<SingleThreadTaskRunner> io_;
  std::unique_ptr<URLRequestContext> context_;
};

// Serves one connection on its own thread: records the request and sends
// `response`, or, with no response, holds the connection until the client
// gives up.
class OneShotServer {
 public:
  OneShotServer(const IPAddress& address, std::string response) : listener_(address) {
    // listener_ is bound by now, so port() is valid at once and a client may connect before Accept
    // is reached.
    thread_ = std::thread([this, response = std::move(response)] {
      BlockingSocket client = listener_.Accept();
      // Stored before the reply goes out, so it is complete once a client has its response.
      request_ = client.ReadUntil("\r\n\r\n");
      if (response.empty()) {
        client.PeerClosed();
      } else {
        client.SendAll(response);
      }
    });
  }
  // Without a connection the thread would stay in Accept and this would not return.
  ~OneShotServer() { thread_.join(); }

  uint16_t port() const { return listener_.address().port(); }
  // After the download has ended.
  const std::string& request() const { return request_; }

 private:
  BlockingListener listener_;
  std::string request_;
  std::thread thread_;
};

class SimpleURLLoaderTest : public testing::Test {
 protected:
  // Runs while the members, and so the IO thread, still exist: the context must be destroyed
  // there. If no download was made, the reset does nothing.
  ~SimpleURLLoaderTest() override {
    io_.RunAndWait([this] { getter_->DestroyContext(); });
  }

  URLLoaderResult Download(const std::string& url, TimeDelta timeout = TimeDelta::FromSeconds(10)) {
    SimpleURLLoader loader(ResourceRequest{Url(url)});
    loader.SetTimeoutDuration(timeout);
    RunLoop loop;
    URLLoaderResult result;
    // The captured locals outlive the callback, since Run returns only after its Quit. The loader
    // must live until then too, or the callback would be dropped.
    loader.DownloadToStringOfUnboundedSize(owner_.GetURLLoaderFactory().get(), [&](URLLoaderResult r) {
      result = std::move(r);
      loop.Quit();
    });
    loop.Run();
    return result;
  }

  // Order matters: getter_ is built from io_, and owner_ from getter_.
  ThreadTaskExecutor executor_;
  TestIOThread io_;
  std::shared_ptr<TestContextGetter> getter_ = std::make_shared<TestContextGetter>(io_.task_runner());
  TransitionalURLLoaderFactoryOwner owner_{getter_};
};

TEST_F(SimpleURLLoaderTest, YieldsStatusAndBodyAndSendsTheUserAgent) {
  OneShotServer server(IPAddress::IPv4Localhost(), "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!");
  std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  URLLoaderResult result = Download(base + "/json/version?x=1");
  // A 404 is still a completed exchange, so net_error stays OK.
  EXPECT_EQ(result.net_error, OK);
  EXPECT_EQ(result.http_status_code, 404);
  EXPECT_EQ(result.body, "nope!");
  EXPECT_EQ(server.request().rfind("GET /json/version?x=1 HTTP/1.1\r\n", 0), 0u) << server.request();
  EXPECT_NE(server.request().find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
  EXPECT_NE(server.request().find("\r\nUser-Agent: VelmoraDriver\r\n"), std::string::npos);
}

// Without a Content-Length, only the close marks the end of the 3,145,728 bytes.
TEST_F(SimpleURLLoaderTest, ReadsABodyOfAnySizeUntilTheConnectionEnds) {
  const std::string body(3 * 1024 * 1024, 'b');
  OneShotServer server(IPAddress::IPv4Localhost(), "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
  URLLoaderResult result = Download("http://127.0.0.1:" + std::to_string(server.port()) + "/big");
  EXPECT_EQ(result.net_error, OK);
  EXPECT_EQ(result.http_status_code, 200);
  EXPECT_TRUE(result.body == body);
}

TEST_F(SimpleURLLoaderTest, ResolvesLocalhostAndTriesEachAddress) {
  // Only IPv4 listens, whatever order the resolver gives localhost's
  // addresses in.
  OneShotServer server(IPAddress::IPv4Localhost(), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  // If the resolver puts ::1 first, no server of this test is there, and the job must go on to
  // 127.0.0.1.
  URLLoaderResult result = Download("http://localhost:" + std::to_string(server.port()) + "/json");
  EXPECT_EQ(result.net_error, OK);
  EXPECT_EQ(result.body, "{}");
}

TEST_F(SimpleURLLoaderTest, IgnoresProxyVariables) {
  // Listens but never accepts: a request sent here would time out instead of yielding "direct".
  BlockingListener proxy(IPAddress::IPv4Localhost());
  std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.address().port());
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) setenv(name, proxy_url.c_str(), 1);
  setenv("no_proxy", "", 1);
  OneShotServer server(IPAddress::IPv4Localhost(), "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndirect");
  // The context is built during this call, so it would see the variables even if it read them only
  // then.
  URLLoaderResult result = Download("http://127.0.0.1:" + std::to_string(server.port()) + "/");
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"}) unsetenv(name);
  EXPECT_EQ(result.net_error, OK);
  EXPECT_EQ(result.body, "direct");
}

TEST_F(SimpleURLLoaderTest, ServerThatNeverAnswersTimesOut) {
  // The server's destructor waits for the client to hang up, so the timeout must also close the
  // connection for the test to end.
  OneShotServer server(IPAddress::IPv4Localhost(), "");
  URLLoaderResult result =
      Download("http://127.0.0.1:" + std::to_string(server.port()) + "/", TimeDelta::FromMilliseconds(50));
  EXPECT_EQ(result.net_error, ERR_TIMED_OUT);
  EXPECT_EQ(result.http_status_code, 0);
}

TEST_F(SimpleURLLoaderTest, ReportsConnectAndUrlErrors) {
  // The temporary listener is gone after this statement, leaving a port where nothing listens.
  uint16_t closed_port = BlockingListener(IPAddress::IPv4Localhost()).address().port();
  struct Case {
    std::string url;
    int net_error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port) + "/", ERR_CONNECTION_REFUSED},
      {"not a url", ERR_INVALID_URL},
      {"https://127.0.0.1/", ERR_DISALLOWED_URL_SCHEME},
  };
  // No case gets as far as response headers, and bad URLs are reported through the callback too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    URLLoaderResult result = Download(c.url);
    EXPECT_EQ(result.net_error, c.net_error);
    EXPECT_EQ(result.http_status_code, 0);
  }
}

}  // namespace
}  // namespace ostrel::net
