/*
 * Runs a real HttpServer on a loopback port and talks raw HTTP to it through blocking sockets,
 * checking which requests reach the callback, which are refused, and whether the connection stays
 * open. The server lives on the fixture's IO thread, so it is built, started and destroyed by
 * tasks there, while the test thread sends and reads. A test starts the server, connects, then
 * compares the responses with the recorded paths.
 */
#include "velmoradriver/server/http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "velmoradriver/server/request_vetting.h"

using ostrel::net::BlockingSocket;
using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;
using ostrel::net::IPAddress;
using ostrel::net::IPEndPoint;
using testing::HasSubstr;
using testing::Not;

namespace {

// Every line ends in its own CRLF, so a Host line can be put in front and Get can add the closing
// blank line.
constexpr char kUpgradeHeaders[] =
    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n";

// The listener is a temporary that is gone when the function returns, so nothing holds the port
// until Start binds it.
uint16_t FindFreePort() { return ostrel::net::BlockingListener(IPAddress::IPv4Localhost()).address().port(); }

// `headers` must be empty or whole lines that each end in CRLF, as only the blank line is added:
// Get("/a", "") gives "GET /a HTTP/1.1", CRLF, CRLF.
std::string Get(const std::string& path, const std::string& headers) {
  return "GET " + path + " HTTP/1.1\r\n" + headers + "\r\n";
}

// A local-mode IPv4 server on a free loopback port whose request callback
// answers at once, on the IO thread, and keeps the last sender.
class HttpServerTest : public testing::Test {
 protected:
  void StartServer(const std::vector<IPAddress>& allow_list = {}) {
    // A test running beside this one can bind the probed port first, so a
    // taken port is probed again.
    constexpr int kAttempts = 5;
    int result = ostrel::net::ERR_FAILED;
    for (int attempt = 0; attempt < kAttempts && result != ostrel::net::OK; ++attempt) {
      port_ = FindFreePort();
      // RunAndWait blocks until the task is done, which is what makes capturing `result` by
      // reference sound.
      io_thread_.RunAndWait(ostrel::OnceClosure([this, allow_list, &result] {
        // On a retry the assignment destroys the server that failed to listen, still on the IO
        // thread. That thread's runner also serves as the command thread's.
        server_ = std::make_unique<HttpServer>(allow_list, ostrel::BindRepeating(&HttpServerTest::OnRequest, this),
                                               nullptr, io_thread_.task_runner());
        result = server_->Start(port_, false, true);
      }));
    }
    EXPECT_EQ(result, ostrel::net::OK);
  }

  void TearDown() override { DestroyServer(); }

  // Without this the server_ member would be destroyed on the test thread. A second call, as from
  // TearDown after a test's own, finds a null pointer and does nothing.
  void DestroyServer() {
    io_thread_.RunAndWait(ostrel::OnceClosure([this] { server_.reset(); }));
  }

  BlockingSocket Connect() { return BlockingSocket::Connect(IPEndPoint(IPAddress::IPv4Localhost(), port_)); }

  // Returns a copy made under the lock, since the IO thread may append while the test compares.
  std::vector<std::string> handled_paths() {
    std::lock_guard lock(mutex_);
    return handled_paths_;
  }

  ostrel::net::TestIOThread io_thread_;
  std::unique_ptr<HttpServer> server_;
  uint16_t port_ = 0;
  ResponseSender last_sender_;
  // Read on the IO thread without the lock, so set it before sending any request.
  bool answer_later_ = false;

 private:
  // Records the path before answering, so a test that has read the response also finds its path in
  // handled_paths(). The body repeats the path to show which request was answered.
  void OnRequest(HttpServerRequestInfo request, const ResponseSender& sender) {
    {
      std::lock_guard lock(mutex_);
      handled_paths_.push_back(request.path);
    }
    last_sender_ = sender;
    auto response = std::make_unique<HttpServerResponseInfo>(200);
    response->SetBody("handled " + request.path, "text/plain");
    if (!answer_later_) {
      sender.Run(std::move(response));
      return;
    }
    // As the command thread answers: after whatever the IO thread does next.
    io_thread_.task_runner()->PostTask(
        FROM_HERE, ostrel::OnceClosure([sender, r = std::move(response)]() mutable { sender.Run(std::move(r)); }));
  }

  std::mutex mutex_;
  std::vector<std::string> handled_paths_;
};

// This request has no body, so its head passes and VetRequest sends the 500, which leaves the
// connection open for the second request.
TEST_F(HttpServerTest, RefusesAForeignHostAndKeepsTheConnection) {
  StartServer();
  BlockingSocket socket = Connect();
  ASSERT_TRUE(socket.SendAll(Get("/status", "Host: example.com\r\n")));
  const std::string refusal = socket.ReadHttpResponse();
  EXPECT_THAT(refusal, testing::StartsWith("HTTP/1.1 500 "));
  EXPECT_THAT(refusal, testing::EndsWith(kHostOrOriginRefusal));

  ASSERT_TRUE(socket.SendAll(Get("/status", "Host: localhost:9515\r\n")));
  EXPECT_THAT(socket.ReadHttpResponse(), HasSubstr("handled /status"));
  EXPECT_EQ(handled_paths(), std::vector<std::string>{"/status"});
}

// The answers to /1 and /2 are posted as later tasks while /3 is refused at once, yet its refusal
// must be read third.
TEST_F(HttpServerTest, RefusalsOfPipelinedRequestsKeepTheirPlace) {
  answer_later_ = true;
  StartServer();
  BlockingSocket socket = Connect();
  ASSERT_TRUE(socket.SendAll(Get("/1", "") + Get("/2", "") + Get("/3", "Host: example.com\r\n") + Get("/4", "")));
  for (const char* expected : {"handled /1", "handled /2", kHostOrOriginRefusal, "handled /4"})
    EXPECT_THAT(socket.ReadHttpResponse(), testing::EndsWith(expected));
}

TEST_F(HttpServerTest, RefusesAnUnlistedPeerWithoutReadingItsBody) {
  // The loopback peer of this test is not on the list.
  StartServer({IPAddress(1, 2, 3, 4)});
  BlockingSocket socket = Connect();
  // The announced body is never sent, so an answer can arrive only if the server decides on the
  // head alone.
  ASSERT_TRUE(socket.SendAll("POST /session HTTP/1.1\r\nContent-Length: 104857599\r\n\r\n"));
  const std::string refusal = socket.ReadHttpResponse();
  EXPECT_THAT(refusal, testing::StartsWith("HTTP/1.1 401 "));
  EXPECT_THAT(refusal, HasSubstr("\r\nConnection: close\r\n"));
  EXPECT_THAT(refusal, testing::EndsWith("Unauthorized access"));
  EXPECT_TRUE(socket.PeerClosed());
  EXPECT_TRUE(handled_paths().empty());
}

TEST_F(HttpServerTest, RefusesAForeignHostOrOriginWithoutReadingItsBody) {
  StartServer();
  // The first head fails on its Host; the second has an accepted Host and fails on its Origin.
  for (const char* foreign : {"Host: example.com\r\n", "Host: localhost\r\nOrigin: http://example.com\r\n"}) {
    SCOPED_TRACE(foreign);
    BlockingSocket socket = Connect();
    ASSERT_TRUE(
        socket.SendAll(std::string("POST /session HTTP/1.1\r\n") + foreign + "Content-Length: 104857599\r\n\r\n"));
    const std::string refusal = socket.ReadHttpResponse();
    EXPECT_THAT(refusal, testing::StartsWith("HTTP/1.1 500 "));
    EXPECT_THAT(refusal, HasSubstr("\r\nConnection: close\r\n"));
    EXPECT_THAT(refusal, testing::EndsWith(kHostOrOriginRefusal));
    EXPECT_TRUE(socket.PeerClosed());
  }
  EXPECT_TRUE(handled_paths().empty());
}

TEST_F(HttpServerTest, RefusesAMethodLongerThanAnyCommandsWithoutHandlingIt) {
  StartServer();
  // OPTIONS has 7 letters and is refused, while DeLeTe below has 6 and reaches the callback: the
  // head check looks at length, not spelling or case.
  for (const std::string& method : {std::string("OPTIONS"), std::string(1024 * 1024 - 100, 'G')}) {
    // Cut to 10 characters so that a failure does not print a method of about a million letters.
    SCOPED_TRACE(method.substr(0, 10));
    BlockingSocket socket = Connect();
    ASSERT_TRUE(socket.SendAll(method + " /status HTTP/1.1\r\n\r\n"));
    const std::string refusal = socket.ReadHttpResponse();
    EXPECT_THAT(refusal, testing::StartsWith("HTTP/1.1 501 "));
    EXPECT_TRUE(socket.PeerClosed());
  }
  BlockingSocket socket = Connect();
  ASSERT_TRUE(socket.SendAll("DeLeTe /session/x HTTP/1.1\r\n\r\n"));
  EXPECT_THAT(socket.ReadHttpResponse(), HasSubstr("handled /session/x"));
  EXPECT_EQ(handled_paths(), std::vector<std::string>{"/session/x"});
}

TEST_F(HttpServerTest, RefusesNoCorsRequestsOfWebPages) {
  StartServer();
  BlockingSocket socket = Connect();
  for (const char* refused : {"Sec-Fetch-Site: cross-site\r\n", "Sec-Fetch-Site: same-site\r\n"}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(socket.SendAll(Get("/shutdown", std::string("Host: localhost:9515\r\n") + refused)));
    EXPECT_THAT(socket.ReadHttpResponse(), testing::EndsWith(kHostOrOriginRefusal));
  }
  // The last case is cross-site too, but carries an Origin that was accepted, so the fetch site
  // does not refuse it.
  for (const char* answered :
       {"", "Sec-Fetch-Site: none\r\n", "Origin: http://localhost:8000\r\nSec-Fetch-Site: cross-site\r\n"}) {
    SCOPED_TRACE(answered);
    ASSERT_TRUE(socket.SendAll(Get("/status", std::string("Host: localhost:9515\r\n") + answered)));
    EXPECT_THAT(socket.ReadHttpResponse(), HasSubstr("handled /status"));
  }
  EXPECT_EQ(handled_paths(), (std::vector<std::string>{"/status", "/status", "/status"}));
}

TEST_F(HttpServerTest, ClosesTheConnectionOnlyWhenAsked) {
  StartServer();
  BlockingSocket socket = Connect();
  ASSERT_TRUE(socket.SendAll(Get("/a", "")));
  EXPECT_THAT(socket.ReadHttpResponse(), Not(HasSubstr("Connection:")));

  // "close" must be found in any letter case and as a later item of the comma-separated list.
  ASSERT_TRUE(socket.SendAll(Get("/b", "Connection: Keep-Alive, CLOSE\r\n")));
  const std::string response = socket.ReadHttpResponse();
  EXPECT_THAT(response, HasSubstr("\r\nConnection: close\r\n"));
  EXPECT_THAT(response, HasSubstr("handled /b"));
  EXPECT_TRUE(socket.PeerClosed());
}

TEST_F(HttpServerTest, ASenderThatOutlivesItsServerSendsNothing) {
  StartServer();
  BlockingSocket socket = Connect();
  ASSERT_TRUE(socket.SendAll(Get("/a", "")));
  // Reading the answer first ensures that last_sender_ has been set.
  ASSERT_THAT(socket.ReadHttpResponse(), HasSubstr("handled /a"));
  DestroyServer();
  // The sender is bound to a weak pointer, so once the server is gone, running it must do nothing.
  // It runs on the IO thread, where the server was destroyed.
  io_thread_.RunAndWait(
      ostrel::OnceClosure([this] { last_sender_.Run(std::make_unique<HttpServerResponseInfo>(200)); }));
  EXPECT_TRUE(socket.PeerClosed());
}

TEST_F(HttpServerTest, VetsWebSocketUpgradesLikeRequests) {
  StartServer();
  BlockingSocket socket = Connect();
  ASSERT_TRUE(socket.SendAll(Get("/session/abc", std::string("Host: example.com\r\n") + kUpgradeHeaders)));
  const std::string refusal = socket.ReadHttpResponse();
  EXPECT_THAT(refusal, testing::StartsWith("HTTP/1.1 500 "));
  EXPECT_THAT(refusal, testing::EndsWith(kHostOrOriginRefusal));
  EXPECT_TRUE(handled_paths().empty());
}

TEST_F(HttpServerTest, RefusesWebSocketUpgradesFromPeersOutsideTheAllowList) {
  // The loopback peer of this test is not on the list.
  StartServer({IPAddress(1, 2, 3, 4)});
  BlockingSocket socket = Connect();
  // The Host is an acceptable one, so the 401 comes from the peer check on the head.
  ASSERT_TRUE(socket.SendAll(Get("/session/abc", std::string("Host: localhost\r\n") + kUpgradeHeaders)));
  const std::string refusal = socket.ReadHttpResponse();
  EXPECT_THAT(refusal, testing::StartsWith("HTTP/1.1 401 "));
  EXPECT_THAT(refusal, testing::EndsWith("Unauthorized access"));
}

// Goes without the fixture, whose StartServer would probe for another port. `taken` stays in scope
// and keeps its port bound throughout, and the server is both built and destroyed inside the IO
// thread's task.
TEST(HttpServerStartTest, ReportsATakenPort) {
  ostrel::net::TestIOThread io_thread;
  ostrel::net::BlockingListener taken(IPAddress::IPv4Localhost());
  io_thread.RunAndWait(ostrel::OnceClosure([&] {
    HttpServer server({}, HttpRequestCallback(), nullptr, io_thread.task_runner());
    EXPECT_EQ(server.Start(taken.address().port(), false, true), ostrel::net::ERR_ADDRESS_IN_USE);
  }));
}

}  // namespace
