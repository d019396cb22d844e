// The driver's own HTTP delegate, command table and session threads in one
// process, driven over loopback sockets, with stand-ins for the session
// handlers, so that no browser is needed.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "tests/fakes/fake_browser.h"
#include "tests/fakes/stand_in_session_commands.h"
#include "velmoradriver/server/http_handler.h"
#include "velmoradriver/server/http_server.h"

namespace {

using ostrel::net::BlockingSocket;
using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;
using ostrel::net::IPAddress;
using ostrel::net::IPEndPoint;
using testing::HasSubstr;
using testing::StartsWith;

// A handshake the server accepts. The test of refused handshakes departs from it in one header at
// a time, first the key and then the version.
constexpr char kUpgradeHeaders[] =
    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n";

// A new W3C session that asks for its WebSocket.
constexpr char kWebSocketSessionCapabilities[] =
    R"({"capabilities": {"alwaysMatch": {"webSocketUrl": true, "tesk:halvexOptions": {"w3c": true}}}})";

// Stands in for the quit of one session. The false matches what the "Quit" command of the built-in
// table binds to ExecuteQuit, and the init params that come with a replacement are not needed.
Status QuitNotDetached(const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value) {
  return StandInQuit(false, session, params, value);
}

// The counterpart for "shutdown", with true as in the "QuitAll" rows.
Status QuitAllowingDetach(const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value) {
  return StandInQuit(true, session, params, value);
}

// The body of an HTTP response, parsed.
std::unique_ptr<ostrel::DictionaryValue> JsonBody(const std::string& response) {
  // The blank line after the headers takes four characters, so the body starts four past the
  // position found. A response without one leaves the body null.
  const size_t body_start = response.find("\r\n\r\n");
  std::unique_ptr<ostrel::DictionaryValue> body =
      body_start == std::string::npos
          ? nullptr
          : ostrel::DictionaryValue::From(ostrel::JsonReader::Read(response.substr(body_start + 4)));
  // A body that is missing or no dictionary fails the test but does not stop it; callers get an
  // empty dictionary and can read from it without a null check.
  EXPECT_TRUE(body) << response;
  return body ? std::move(body) : std::make_unique<ostrel::DictionaryValue>();
}

// Three threads take part: the test's own thread runs run_loop_ and serves as command thread,
// io_thread_ runs the servers, and RunClient adds one for the client, whose blocking sockets would
// otherwise stop the command thread that has to answer them.
class DriverOverHttpTest : public testing::Test {
 protected:
  DriverOverHttpTest() {
    FakeBrowserConfig browser_config;
    // The fake browser counts through a pointer to the member, which is declared first and so is
    // destroyed after the handler that may still use it.
    browser_config.quit_calls = &quit_calls_;
    SessionCommandReplacements stand_ins;
    stand_ins["InitSession"] = ostrel::BindRepeating(&StandInInitSession, browser_config);
    stand_ins["Quit"] = &QuitNotDetached;
    stand_ins["QuitAll"] = [this](const InitSessionParams& init_params, Session* session,
                                  const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
      // Runs while the shutdown waits for it. The first event tells the client that the quit has
      // begun, the second lets it go on; the limit of 10 seconds fails a stuck test instead of
      // hanging it.
      if (hold_quit_all_) {
        quit_all_started_.Signal();
        EXPECT_TRUE(let_quit_all_finish_.TimedWait(ostrel::TimeDelta::FromSeconds(10)));
      }
      return QuitAllowingDetach(init_params, session, params, value);
    };
    stand_ins["GetSessions"] = [](const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
                                  std::unique_ptr<ostrel::Value>* value) {
      return StandInGetSessionCapabilities(session, params, value);
    };
    HttpHandlerOptions options;
    options.replaced_session_commands = std::move(stand_ins);
    // The loop's quit closure is what the handler runs after it has answered "shutdown", and this
    // is how the Run in RunClient returns.
    handler_ = std::make_unique<HttpHandler>(run_loop_.QuitClosure(), io_thread_.task_runner(), executor_.task_runner(),
                                             std::move(options));
    // A listener that lives for this statement only picks the port. It is gone before the servers
    // start, so both can take the same number.
    port_ = ostrel::net::BlockingListener(IPAddress::IPv4Localhost()).address().port();
    // The servers are created on the IO thread, where they are used. RunAndWait blocks until the
    // closure is done, so tests find them and ipv6_started_ ready.
    io_thread_.RunAndWait(ostrel::OnceClosure([this] {
      server_ = std::make_unique<HttpServer>(std::vector<IPAddress>(),
                                             ostrel::BindRepeating(&DriverOverHttpTest::HandleRequestOnIOThread, this),
                                             handler_->GetWeakPtr(), executor_.task_runner());
      EXPECT_EQ(ostrel::net::OK, server_->Start(port_, false, true));
      ipv6_server_ = std::make_unique<HttpServer>(
          std::vector<IPAddress>(), ostrel::BindRepeating(&DriverOverHttpTest::HandleRequestOnIOThread, this),
          handler_->GetWeakPtr(), executor_.task_runner());
      ipv6_started_ = ipv6_server_->Start(port_, false, false) == ostrel::net::OK;
    }));
  }

  ~DriverOverHttpTest() override {
    // Runs before the members are destroyed, so the servers go on their own thread while the
    // handler and the IO thread still exist.
    io_thread_.RunAndWait(ostrel::OnceClosure([this] {
      server_.reset();
      ipv6_server_.reset();
    }));
  }

  // Runs `client` on a thread of its own while the command thread serves,
  // until the client's "shutdown" has been answered.
  void RunClient(std::function<void()> client) {
    // Run returns only when the handler runs the quit closure, so each client has to end with a
    // request for "shutdown". The join after it lets the client finish its last checks before the
    // fixture goes.
    std::thread client_thread(std::move(client));
    run_loop_.Run();
    client_thread.join();
  }

  BlockingSocket Connect(const IPAddress& address = IPAddress::IPv4Localhost()) {
    return BlockingSocket::Connect(IPEndPoint(address, port_));
  }

  std::string Request(const std::string& method, const std::string& path, const std::string& body = "",
                      const std::string& extra_headers = "") {
    // The port in the Host header shows up again in the webSocketUrl that the first test expects.
    // The length is sent for an empty body too.
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + ostrel::NumberToString(port_) +
           "\r\nContent-Length: " + ostrel::NumberToString(body.size()) + "\r\n" + extra_headers + "\r\n" + body;
  }

  // The response to one request on a new connection.
  std::string Exchange(const std::string& method, const std::string& path, const std::string& body = "") {
    BlockingSocket socket = Connect();
    EXPECT_TRUE(socket.SendAll(Request(method, path, body)));
    return socket.ReadHttpResponse();
  }

  // The id of a new W3C session that asked for its WebSocket.
  std::string CreateWebSocketSession() {
    std::string id;
    EXPECT_TRUE(
        JsonBody(Exchange("POST", "/session", kWebSocketSessionCapabilities))->GetString("value.sessionId", &id));
    return id;
  }

  // Sends an upgrade on `socket`; the head of its response.
  std::string Upgrade(BlockingSocket* socket, const std::string& path,
                      const std::string& upgrade_headers = kUpgradeHeaders) {
    // Reads only up to the blank line, since after a 101 the connection stays open and there is no
    // HTTP body to wait for.
    EXPECT_TRUE(socket->SendAll(Request("GET", path, "", upgrade_headers)));
    return socket->ReadUntil("\r\n\r\n");
  }

  // Atomic because quits are counted on session threads and read on the test's thread.
  std::atomic<int> quit_calls_{0};
  ostrel::ThreadTaskExecutor executor_;
  ostrel::net::TestIOThread io_thread_;
  ostrel::RunLoop run_loop_;
  std::unique_ptr<HttpHandler> handler_;
  std::unique_ptr<HttpServer> server_;
  // The driver listens on both families; [::1] may be missing on a host.
  std::unique_ptr<HttpServer> ipv6_server_;
  bool ipv6_started_ = false;
  uint16_t port_ = 0;
  // Makes "shutdown" wait in its quit until the test lets it finish.
  std::atomic<bool> hold_quit_all_{false};
  ostrel::WaitableEvent quit_all_started_;
  ostrel::WaitableEvent let_quit_all_finish_;

 private:
  // Requests arrive on the IO thread but the handler works on the command thread, so each one is
  // posted across and its response is posted back. The weak pointer is tested inside the task, as
  // the handler may have gone by then.
  void HandleRequestOnIOThread(HttpServerRequestInfo request, const ResponseSender& send_on_io) {
    std::shared_ptr<ostrel::SingleThreadTaskRunner> io_runner = io_thread_.task_runner();
    ResponseSender send_from_cmd = [io_runner, send_on_io](std::unique_ptr<HttpServerResponseInfo> response) {
      // The response is a unique_ptr, so it is moved into the task and out again, which needs a
      // mutable lambda that runs once.
      io_runner->PostTask(FROM_HERE, ostrel::OnceClosure([send_on_io, r = std::move(response)]() mutable {
                            send_on_io.Run(std::move(r));
                          }));
    };
    executor_.task_runner()->PostTask(FROM_HERE,
                                      ostrel::OnceClosure([handler = handler_->GetWeakPtr(), request, send_from_cmd] {
                                        if (handler) handler->Handle(request, send_from_cmd);
                                      }));
  }
};

TEST_F(DriverOverHttpTest, WholeLifeOfAW3CSessionWithItsWebSocket) {
  RunClient([this] {
    const std::unique_ptr<ostrel::DictionaryValue> created =
        JsonBody(Exchange("POST", "/session", kWebSocketSessionCapabilities));
    std::string id;
    std::string web_socket_url;
    EXPECT_TRUE(created->GetString("value.sessionId", &id));
    EXPECT_TRUE(created->GetString("value.capabilities.webSocketUrl", &web_socket_url));
    EXPECT_EQ("ws://127.0.0.1:" + ostrel::NumberToString(port_) + "/session/" + id, web_socket_url);

    // One WebSocket at a time.
    BlockingSocket first = Connect();
    EXPECT_THAT(Upgrade(&first, "/session/" + id), StartsWith("HTTP/1.1 101"));
    BlockingSocket second = Connect();
    const std::string refused = Upgrade(&second, "/session/" + id);
    EXPECT_THAT(refused, StartsWith("HTTP/1.1 400"));
    EXPECT_THAT(refused, HasSubstr("X-WebSocket-Reject-Reason: bad request only one connection for session id " + id +
                                   " is allowed\r\n"));
    EXPECT_THAT(refused, HasSubstr("Content-Length: 0\r\n"));
    first.Close();
    // The close reaches the command thread on its own time.
    std::string reopened;
    // Up to 200 tries, 5 ms apart, give the close about a second to take effect. Until OnClose has
    // freed the slot, an upgrade is still refused with 400.
    for (int attempt = 0; attempt < 200; ++attempt) {
      BlockingSocket third = Connect();
      reopened = Upgrade(&third, "/session/" + id);
      if (reopened.rfind("HTTP/1.1 101", 0) == 0) break;
      ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(5));
    }
    EXPECT_THAT(reopened, StartsWith("HTTP/1.1 101"));

    const std::string legacy_only = Exchange("POST", "/session/" + id + "/keys", R"({"value": ["a"]})");
    EXPECT_THAT(legacy_only, StartsWith("HTTP/1.1 404"));
    std::string message;
    EXPECT_TRUE(JsonBody(legacy_only)->GetString("value.message", &message));
    EXPECT_EQ("unknown command: Cannot call non W3C standard command while in W3C mode", message);

    const std::unique_ptr<ostrel::DictionaryValue> listed = JsonBody(Exchange("GET", "/sessions"));
    const ostrel::ListValue* sessions = nullptr;
    std::string listed_id;
    ASSERT_TRUE(listed->GetList("value", &sessions));
    ASSERT_EQ(1u, sessions->GetSize());
    const ostrel::DictionaryValue* entry = nullptr;
    ASSERT_TRUE(sessions->GetDictionary(0, &entry));
    EXPECT_TRUE(entry->GetString("id", &listed_id));
    EXPECT_EQ(id, listed_id);

    EXPECT_THAT(Exchange("DELETE", "/session/" + id), StartsWith("HTTP/1.1 200"));
    int status = -1;
    // The reply about an unknown session has the legacy "status" next to the W3C "value", so the
    // number can be read here.
    EXPECT_TRUE(JsonBody(Exchange("GET", "/session/" + id + "/url"))->GetInteger("status", &status));
    EXPECT_EQ(kInvalidSessionId, status);

    EXPECT_THAT(Exchange("GET", "/shutdown"), StartsWith("HTTP/1.1 200"));
  });
  // One quit in all: the DELETE ended the session, so the shutdown found none left.
  EXPECT_EQ(1, quit_calls_);
}

TEST_F(DriverOverHttpTest, ARefusedHandshakeLeavesTheSessionsWebSocketFree) {
  RunClient([this] {
    const std::string id = CreateWebSocketSession();
    // Both refused connections stay open while the good upgrade comes.
    BlockingSocket bad_key = Connect();
    // These are refused by the handshake and not by the session check, hence 500 and not 400.
    // Neither may be recorded as the session's connection, or the good upgrade below would be
    // refused.
    EXPECT_THAT(Upgrade(&bad_key, "/session/" + id,
                        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: c2hvcnQ=\r\n"
                        "Sec-WebSocket-Version: 13\r\n"),
                StartsWith("HTTP/1.1 500"));
    BlockingSocket bad_version = Connect();
    EXPECT_THAT(Upgrade(&bad_version, "/session/" + id,
                        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 12\r\n"),
                StartsWith("HTTP/1.1 500"));
    BlockingSocket good = Connect();
    EXPECT_THAT(Upgrade(&good, "/session/" + id), StartsWith("HTTP/1.1 101"));
    EXPECT_THAT(Exchange("GET", "/shutdown"), StartsWith("HTTP/1.1 200"));
  });
}

TEST_F(DriverOverHttpTest, ConnectionsOfTheOtherListenerDoNotFreeASessionsWebSocket) {
  if (!ipv6_started_) GTEST_SKIP() << "no IPv6 loopback";
  RunClient([this] {
    const std::string id = CreateWebSocketSession();
    // The WebSocket is the IPv4 listener's second connection.
    BlockingSocket web_socket = Connect();
    EXPECT_THAT(Upgrade(&web_socket, "/session/" + id), StartsWith("HTTP/1.1 101"));
    // The IPv6 listener's first and second connections come and go; each
    // close reaches the command thread before the next request does.
    for (int i = 0; i < 2; ++i) {
      BlockingSocket plain = Connect(IPAddress::IPv6Localhost());
      EXPECT_TRUE(plain.SendAll(Request("GET", "/status", "", "Connection: close\r\n")));
      EXPECT_THAT(plain.ReadHttpResponse(), StartsWith("HTTP/1.1 200"));
      EXPECT_TRUE(plain.PeerClosed());
    }
    BlockingSocket second = Connect();
    // Had a close on the other listener been taken for connection 2 of this one, the slot would be
    // free and this would be a 101.
    EXPECT_THAT(Upgrade(&second, "/session/" + id), StartsWith("HTTP/1.1 400"));
    EXPECT_THAT(Exchange("GET", "/shutdown"), StartsWith("HTTP/1.1 200"));
  });
}

TEST_F(DriverOverHttpTest, ASessionAskedForWhileShutdownWaitsIsRefused) {
  // Set before the client starts, so that the shutdown's quit is sure to see it.
  hold_quit_all_ = true;
  RunClient([this] {
    EXPECT_THAT(Exchange("POST", "/session", "{}"), StartsWith("HTTP/1.1 200"));
    BlockingSocket shutdown = Connect();
    EXPECT_TRUE(shutdown.SendAll(Request("GET", "/shutdown")));
    // Only when the quit has begun is the shutdown known to be waiting; the next request then
    // falls into that time.
    ASSERT_TRUE(quit_all_started_.TimedWait(ostrel::TimeDelta::FromSeconds(10)));

    const std::string refused = Exchange("POST", "/session", "{}");
    EXPECT_THAT(refused, StartsWith("HTTP/1.1 500"));
    std::string error;
    EXPECT_TRUE(JsonBody(refused)->GetString("value.error", &error));
    EXPECT_EQ("session not created", error);

    let_quit_all_finish_.Signal();
    EXPECT_THAT(shutdown.ReadHttpResponse(), StartsWith("HTTP/1.1 200"));
  });
  // Only the first session was made, and it was quit.
  EXPECT_EQ(1, quit_calls_);
}

TEST_F(DriverOverHttpTest, ShutdownQuitsEverySession) {
  RunClient([this] {
    for (const char* body : {"{}", R"({"capabilities": {"alwaysMatch": {"tesk:halvexOptions": {"w3c": true}}}})"}) {
      EXPECT_THAT(Exchange("POST", "/session", body), StartsWith("HTTP/1.1 200"));
    }
    EXPECT_THAT(Exchange("GET", "/shutdown"), StartsWith("HTTP/1.1 200"));
  });
  // The command loop has ended, after both browsers were quit.
  EXPECT_EQ(2, quit_calls_);
}

}  // namespace
