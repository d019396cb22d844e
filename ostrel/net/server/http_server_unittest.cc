/*
 * Drives a server on its IO thread from the test thread, over loopback TCP with mostly
 * hand-written bytes, and checks the answers, their order, the closes and the WebSocket handshake.
 * The fixture makes the server on the IO thread, where the server calls a recording delegate. The
 * delegate stores what it is given under a mutex and runs the hook a test has set, and the hook
 * answers through the server. The test thread meanwhile blocks on its client socket or waits on
 * the records. Hooks are read without the mutex, so tests set them before their first client
 * connects.
 */
#include "ostrel/net/server/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/base/threading/io_context.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/net/socket/test/test_io_thread.h"

namespace ostrel::net {
namespace {

// The example key of RFC 6455 and the accept value that belongs to it, so that the handshake
// answer can be compared with a fixed text.
constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// Records what the server reports (on the IO thread) for the test thread,
// and answers requests through the hooks a test sets.
class RecordingDelegate : public HttpServer::Delegate {
 public:
  using RequestHook = std::function<void(int, const HttpServerRequestInfo&)>;

  void OnConnect(int connection_id) override {
    // The hook runs before the record is made, so a test that has waited for the connect also
    // finds the hook's effect in place.
    if (on_connect) on_connect(connection_id);
    Record([&] { connects.push_back(connection_id); });
  }
  std::optional<HttpServerResponseInfo> OnRequestHead(int /*connection_id*/,
                                                      const HttpServerRequestInfo& head) override {
    Record([&] { heads.push_back(head.path); });
    // Without a hook the head passes, and the request goes on to have its body read.
    return on_head ? on_head(head) : std::nullopt;
  }
  void OnHttpRequest(int connection_id, HttpServerRequestInfo info) override {
    // Recorded before the hook can answer: a client that has read its response finds the request
    // in the records without waiting. The record takes a copy because the hook still needs the
    // request.
    Record([&] { requests.push_back({connection_id, info}); });
    if (on_request) on_request(connection_id, info);
  }
  void OnWebSocketRequest(int connection_id, HttpServerRequestInfo info) override {
    // Upgrades are not recorded, so `requests` holds plain HTTP requests only.
    if (on_upgrade) on_upgrade(connection_id, info);
  }
  void OnWebSocketMessage(int connection_id, std::string data) override {
    Record([&] { messages.push_back(data); });
    if (on_message) on_message(connection_id, data);
  }
  void OnClose(int connection_id) override {
    Record([&] { closes.push_back(connection_id); });
  }

  // Waits until `done` holds for the records; false after a few seconds.
  bool WaitFor(const std::function<bool()>& done) {
    // The predicate runs with the mutex held. It may look at the records directly but must not
    // call Read or WaitFor, which would lock the same mutex again.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), done);
  }
  // Runs `read` under the mutex and returns its result by value, so no reference to a record gets
  // out through the return. The lambda must not call Read or WaitFor itself.
  template <typename F>
  auto Read(F read) {
    std::lock_guard lock(mutex_);
    return read();
  }

  // Hooks run on the IO thread with the mutex released. That matters for one that calls the
  // server's Close: OnClose runs before Close returns and takes the mutex to record the close.
  std::function<void(int)> on_connect;
  std::function<std::optional<HttpServerResponseInfo>(const HttpServerRequestInfo&)> on_head;
  RequestHook on_request;
  RequestHook on_upgrade;
  std::function<void(int, const std::string&)> on_message;

  // The records are written under the mutex on the IO thread; the test thread looks at them
  // through Read and WaitFor.
  std::vector<int> connects;
  std::vector<std::string> heads;
  std::vector<std::pair<int, HttpServerRequestInfo>> requests;
  std::vector<std::string> messages;
  std::vector<int> closes;

 private:
  // The notification follows the unlock, so a woken waiter does not run straight into a mutex that
  // is still held.
  template <typename F>
  void Record(F record) {
    {
      std::lock_guard lock(mutex_);
      record();
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
};

class HttpServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The server has to be made on the IO thread it lives on. Port 0 lets the system pick a free
    // port, and GetLocalAddress then tells the clients which one it was.
    io_.RunAndWait([this] {
      auto socket = std::make_unique<TCPServerSocket>();
      ASSERT_EQ(socket->ListenWithAddressAndPort("127.0.0.1", 0, 5), OK);
      server_ = std::make_unique<HttpServer>(std::move(socket), &delegate_);
      ASSERT_EQ(server_->GetLocalAddress(&address_), OK);
    });
  }
  void TearDown() override {
    // Destruction belongs on the IO thread as well, and happens while the delegate and the thread
    // still exist. A test that has already reset the server leaves nothing to do here.
    io_.RunAndWait([this] { server_.reset(); });
  }

  // Answers every request with 200 and the request's path as the body.
  void AnswerWithPath(const std::vector<std::pair<std::string, std::string>>& extra_headers = {}) {
    // The headers are captured by copy because the hook outlives this call and its possibly
    // temporary argument.
    delegate_.on_request = [this, extra_headers](int id, const HttpServerRequestInfo& info) {
      HttpServerResponseInfo response;
      for (const auto& [name, value] : extra_headers) response.AddHeader(name, value);
      response.SetBody(info.path, "text/plain");
      server_->SendResponse(id, response);
    };
  }
  BlockingSocket ConnectClient() {
    BlockingSocket client = BlockingSocket::Connect(address_);
    EXPECT_TRUE(client.valid());
    return client;
  }
  bool WaitForClose() {
    // Satisfied by the first close recorded in the test; one that expects several has to compare
    // the count itself.
    return delegate_.WaitFor([this] { return !delegate_.closes.empty(); });
  }

  TestIOThread io_;
  RecordingDelegate delegate_;
  std::unique_ptr<HttpServer> server_;
  IPEndPoint address_;
};

TEST_F(HttpServerTest, ServesKeepAliveAndPipelinedRequestsOnOneConnection) {
  AnswerWithPath();
  BlockingSocket client = ConnectClient();
  // The target must come back as sent, neither decoded nor cut at the query: "/a%20b?x=1" is 10
  // bytes, hence the Content-Length of 10 below. The two spellings of X-Dup must end up as one
  // header holding "one,two".
  ASSERT_TRUE(client.SendAll(
      "POST /a%20b?x=1 HTTP/1.1\r\nHost: localhost\r\nX-Dup: one\r\nx-dup: two\r\nContent-Length: 5\r\n\r\nhello"));
  EXPECT_EQ(client.ReadHttpResponse(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\n/a%20b?x=1");
  // Both requests leave in one send, so the second may already be in the server's hands while the
  // first is being answered.
  ASSERT_TRUE(client.SendAll("GET /second HTTP/1.1\r\n\r\nGET /third HTTP/1.1\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/second"), std::string::npos);
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/third"), std::string::npos);

  delegate_.Read([&] {
    ASSERT_EQ(delegate_.connects.size(), 1u);
    ASSERT_EQ(delegate_.requests.size(), 3u);
    // These names refer into the record itself, so they are used only inside this lambda, under
    // the mutex.
    const auto& [id, first] = delegate_.requests[0];
    EXPECT_EQ(id, delegate_.connects[0]);
    EXPECT_EQ(delegate_.requests[2].first, id);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/a%20b?x=1");
    EXPECT_EQ(first.data, "hello");
    EXPECT_EQ(first.GetHeaderValue("host"), "localhost");
    EXPECT_EQ(first.GetHeaderValue("x-dup"), "one,two");
    EXPECT_EQ(first.peer.address(), IPAddress::IPv4Localhost());
    EXPECT_NE(first.peer.port(), 0);
  });
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.closes.empty(); }));
}

TEST_F(HttpServerTest, ResponseWithConnectionCloseEndsTheConnection) {
  AnswerWithPath({{"Connection", "close"}});
  BlockingSocket client = ConnectClient();
  ASSERT_TRUE(client.SendAll("GET /bye HTTP/1.1\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("Connection: close\r\n"), std::string::npos);
  EXPECT_TRUE(client.PeerClosed());
  // The client can see the end of the stream before OnClose has been recorded, so this waits
  // instead of reading the records once.
  EXPECT_TRUE(WaitForClose());
}

TEST_F(HttpServerTest, RefusesBodiesOverTheLimitOrOfUnknownLength) {
  // The first value is one byte over the limit of 104857600; the others are not lengths at all. No
  // body is sent, so the refusal has to come from the head alone.
  for (const char* length : {"104857601", "abc", "-1"}) {
    SCOPED_TRACE(length);
    BlockingSocket client = ConnectClient();
    ASSERT_TRUE(client.SendAll(std::string("POST /x HTTP/1.1\r\nContent-Length: ") + length + "\r\n\r\n"));
    EXPECT_EQ(client.ReadHttpResponse(),
              "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\nContent-Length: 42\r\n\r\n"
              "request content-length too big or unknown.");
    EXPECT_TRUE(client.PeerClosed());
  }
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.requests.empty(); }));
}

TEST_F(HttpServerTest, LongHeaderFieldsAreServedAndAnOversizedHeadIsRefused) {
  AnswerWithPath();
  BlockingSocket client = ConnectClient();
  // Twenty large cookies make a browser send a field of about 78 KB.
  const std::string cookie(80 * 1024, 'c');
  ASSERT_TRUE(client.SendAll("GET /cookies HTTP/1.1\r\nCookie: " + cookie + "\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/cookies"), std::string::npos);
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.requests.at(0).second.GetHeaderValue("cookie") == cookie; }));

  // Many small lines add up past the bound of the head.
  std::string lines;
  // Each line is only a couple of dozen bytes, "X-Line-0: 0123456789" being 20 and its line break
  // 2, so it is their sum that passes the 1 MiB bound. The loop goes on beyond 4 MiB to be well
  // over it.
  for (int i = 0; lines.size() <= 4 * 1024 * 1024; ++i) lines += "X-Line-" + std::to_string(i) + ": 0123456789\r\n";
  ASSERT_TRUE(client.SendAll("GET /flood HTTP/1.1\r\n" + lines + "\r\n"));
  const std::string refusal = client.ReadHttpResponse();
  EXPECT_NE(refusal.find("HTTP/1.1 431 "), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("request head too large"), std::string::npos);
  EXPECT_TRUE(client.PeerClosed());

  // A fresh connection shows that the refusal ended only the connection it was sent on.
  BlockingSocket next = ConnectClient();
  ASSERT_TRUE(next.SendAll("GET /status HTTP/1.1\r\n\r\n"));
  EXPECT_NE(next.ReadHttpResponse().find("\r\n\r\n/status"), std::string::npos);
}

TEST_F(HttpServerTest, RefusesATargetLongerThanAnyCommandNeeds) {
  AnswerWithPath();
  BlockingSocket client = ConnectClient();
  // "/session/x" is 10 bytes and the slashes add 65536, which puts the target 10 bytes over 64 KiB
  // while the head stays far below its own 1 MiB bound.
  ASSERT_TRUE(client.SendAll("GET /session/x" + std::string(64 * 1024, '/') + " HTTP/1.1\r\n\r\n"));
  const std::string refusal = client.ReadHttpResponse();
  EXPECT_NE(refusal.find("HTTP/1.1 414 "), std::string::npos) << refusal;
  EXPECT_TRUE(client.PeerClosed());
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.requests.empty(); }));
}

// A request held unanswered tells its holder once no one waits for the
// answer any more.
TEST_F(HttpServerTest, ARequestKnowsWhenItsClientHasLeft) {
  // No request hook is set, so the request is recorded and stays unanswered for the whole test.
  BlockingSocket client = ConnectClient();
  ASSERT_TRUE(client.SendAll("POST /session HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"));
  ASSERT_TRUE(delegate_.WaitFor([this] { return !delegate_.requests.empty(); }));
  // The shared pointer is copied under the mutex; the flag is atomic and can be read without it
  // afterwards.
  const std::shared_ptr<const std::atomic<bool>> peer_closed =
      delegate_.Read([&] { return delegate_.requests.front().second.peer_closed; });
  ASSERT_TRUE(peer_closed);
  EXPECT_FALSE(*peer_closed);
  client.Close();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The flag changes without notifying the delegate's condition variable, so it is polled, for
  // five seconds at most.
  while (!*peer_closed && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(*peer_closed);
}

TEST_F(HttpServerTest, AnswersEveryCompleteRequestBeforeClosing) {
  // Answered later, as the driver's command thread does.
  delegate_.on_request = [this](int id, const HttpServerRequestInfo& info) {
    // Posting lets OnHttpRequest return before the answer is sent. The path is copied because
    // `info` refers to a request that is gone by then.
    boost::asio::post(*CurrentIoContext(), [this, id, path = info.path] {
      HttpServerResponseInfo response;
      response.SetBody(path, "text/plain");
      server_->SendResponse(id, std::move(response));
    });
  };
  {
    SCOPED_TRACE("half-closed after its request");
    BlockingSocket client = ConnectClient();
    ASSERT_TRUE(client.SendAll("GET /half HTTP/1.1\r\n\r\n"));
    // The server can learn of the half-close before the posted answer runs, and still has to send
    // it. ReadToEnd then relies on the server closing its side.
    client.ShutdownWrite();
    const std::string all = client.ReadToEnd();
    EXPECT_NE(all.find("\r\n\r\n/half"), std::string::npos) << all;
  }
  {
    SCOPED_TRACE("five pipelined, then a malformed one");
    BlockingSocket client = ConnectClient();
    std::string pipeline;
    for (int i = 0; i < 5; ++i) pipeline += "GET /" + std::to_string(i) + " HTTP/1.1\r\n\r\n";
    // The malformed request arrives together with the good ones, yet its 400 may only follow their
    // five answers, and the close comes last.
    ASSERT_TRUE(client.SendAll(pipeline + "NOT A REQUEST\r\n\r\n"));
    for (int i = 0; i < 5; ++i)
      EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/" + std::to_string(i)), std::string::npos);
    EXPECT_NE(client.ReadHttpResponse().find("HTTP/1.1 400 "), std::string::npos);
    EXPECT_TRUE(client.PeerClosed());
  }
}

TEST_F(HttpServerTest, AnswersPipelinedRequestsInRequestOrderOneAtATime) {
  // The first request is answered only when the test says so, the second at
  // once: had the second been read early, its answer would go out first.
  std::optional<int> slow_connection;
  // Only code on the IO thread touches these two variables, the hook and the block passed to
  // RunAndWait, so they need no lock.
  bool slow_answered = false;
  delegate_.on_request = [&](int id, const HttpServerRequestInfo& info) {
    if (info.path == "/slow") {
      slow_connection = id;
      return;
    }
    EXPECT_TRUE(slow_answered) << info.path << " was read while /slow was in flight";
    HttpServerResponseInfo response;
    response.SetBody(info.path, "text/plain");
    server_->SendResponse(id, std::move(response));
  };
  BlockingSocket client = ConnectClient();
  ASSERT_TRUE(client.SendAll("GET /slow HTTP/1.1\r\n\r\nGET /fast HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(delegate_.WaitFor([&] { return !delegate_.requests.empty(); }));
  // The request is recorded before the hook stores the connection id, so the wait above alone does
  // not prove the id is there. This block runs on the IO thread, after that hook has returned, and
  // can rely on it.
  io_.RunAndWait([&] {
    // Set before the response goes out, because answering lets the server read /fast, whose hook
    // checks this flag.
    slow_answered = true;
    HttpServerResponseInfo response;
    response.SetBody("/slow", "text/plain");
    server_->SendResponse(*slow_connection, response);
    // A second answer to the same request is no answer to the next one.
    server_->SendResponse(*slow_connection, response);
  });
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/slow"), std::string::npos);
  // If the duplicate had been kept, the client would read "/slow" a second time here, and each
  // later answer would be off by one.
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/fast"), std::string::npos);
  ASSERT_TRUE(client.SendAll("GET /third HTTP/1.1\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/third"), std::string::npos);
}

TEST_F(HttpServerTest, RefusesTransferCodingsThatLeaveTheBodyUnframed) {
  AnswerWithPath();
  // Each body is a request of its own: read as one, it would be smuggled.
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\n\r\n";
  // The codings are unknown, repeated, combined with another, or placed beside a Content-Length,
  // in either order of the two fields.
  const std::vector<std::string> codings = {
      "Transfer-Encoding: gzip\r\n",
      "Transfer-Encoding: identity\r\n",
      "Transfer-Encoding: chunked, chunked\r\n",
      "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
      "Transfer-Encoding: gzip, chunked\r\n",
      "Transfer-Encoding: chunked\r\nContent-Length: " + std::to_string(smuggled.size()) + "\r\n",
      "Content-Length: " + std::to_string(smuggled.size()) + "\r\nTransfer-Encoding: gzip\r\n"};
  for (const std::string& coding_fields : codings) {
    SCOPED_TRACE(coding_fields);
    BlockingSocket client = ConnectClient();
    ASSERT_TRUE(client.SendAll("POST /status HTTP/1.1\r\n" + coding_fields + "\r\n" + smuggled));
    const std::string refusal = client.ReadHttpResponse();
    EXPECT_NE(refusal.find("HTTP/1.1 400 "), std::string::npos) << refusal;
    EXPECT_TRUE(client.PeerClosed());
  }
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.requests.empty(); }));

  BlockingSocket client = ConnectClient();
  // Extra blanks and a capital letter still make this a single "chunked". The body is just the
  // closing chunk of size 0, so the request is complete and empty.
  ASSERT_TRUE(client.SendAll("POST /chunked HTTP/1.1\r\nTransfer-Encoding:  Chunked \r\n\r\n0\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/chunked"), std::string::npos);
}

TEST_F(HttpServerTest, HeadRefusedByTheDelegateIsAnsweredWithoutReadingItsBody) {
  AnswerWithPath();
  delegate_.on_head = [](const HttpServerRequestInfo& head) -> std::optional<HttpServerResponseInfo> {
    if (head.path != "/refused") return std::nullopt;
    HttpServerResponseInfo response(401);
    response.SetBody("no", "text/plain");
    return response;
  };
  BlockingSocket client = ConnectClient();
  // An ordinary exchange comes first, so the refusal is tested on a connection that was being kept
  // alive.
  ASSERT_TRUE(client.SendAll("GET /first HTTP/1.1\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/first"), std::string::npos);
  // The body is announced and never sent: only a refusal that does not wait
  // for it comes back.
  ASSERT_TRUE(client.SendAll("POST /refused HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n"));
  const std::string refusal = client.ReadHttpResponse();
  EXPECT_NE(refusal.find("HTTP/1.1 401 "), std::string::npos) << refusal;
  // The hook adds no such header: the server puts it in because a refused head ends the
  // connection.
  EXPECT_NE(refusal.find("Connection: close\r\n"), std::string::npos) << refusal;
  EXPECT_TRUE(client.PeerClosed());
  delegate_.Read([&] {
    // Both heads were offered to the delegate, but only the first went on to become a request.
    EXPECT_EQ(delegate_.heads, (std::vector<std::string>{"/first", "/refused"}));
    EXPECT_EQ(delegate_.requests.size(), 1u);
  });
}

TEST_F(HttpServerTest, ClosesAfterTheAnswerUnlessTheRequestKeepsTheConnection) {
  AnswerWithPath();
  struct Case {
    const char* request;
    bool closes;
  };
  for (const Case& c : std::vector<Case>{{"GET /a HTTP/1.0\r\n\r\n", true},
                                         {"GET /b HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
                                         {"GET /c HTTP/1.1\r\nConnection: close\r\n\r\n", true},
                                         {"GET /d HTTP/1.1\r\n\r\n", false}}) {
    SCOPED_TRACE(c.request);
    BlockingSocket client = ConnectClient();
    ASSERT_TRUE(client.SendAll(c.request));
    const std::string response = client.ReadHttpResponse();
    // AnswerWithPath is called without extra headers, so a "Connection: close" found here was
    // added by the server, and it must appear exactly when the connection is going to close.
    EXPECT_EQ(response.find("Connection: close\r\n") != std::string::npos, c.closes) << response;
    if (c.closes) {
      EXPECT_TRUE(client.PeerClosed());
    } else {
      // A second request on the same socket proves that the connection was really kept.
      ASSERT_TRUE(client.SendAll("GET /again HTTP/1.1\r\n\r\n"));
      EXPECT_NE(client.ReadHttpResponse().find("/again"), std::string::npos);
    }
  }
}

TEST_F(HttpServerTest, ReadsLargeAndChunkedBodiesWhole) {
  delegate_.on_request = [this](int id, const HttpServerRequestInfo& info) {
    HttpServerResponseInfo response;
    // Answers with the size and the last three bytes, enough to show that a body arrived whole
    // without echoing it. The substr needs at least three bytes, which both requests below send.
    response.SetBody(std::to_string(info.data.size()) + ":" + info.data.substr(info.data.size() - 3), "text/plain");
    server_->SendResponse(id, std::move(response));
  };
  BlockingSocket client = ConnectClient();
  std::string body(10 * 1024 * 1024, 'b');
  // Overwrites the last three bytes, so the length stays 10 * 1024 * 1024 = 10485760.
  body.replace(body.size() - 3, 3, "end");
  ASSERT_TRUE(
      client.SendAll("POST /big HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n10485760:end"), std::string::npos);
  // Chunks of 4 and 3 bytes join to "wxyzend", 7 bytes, without their size lines, so the answer is
  // "7:end".
  ASSERT_TRUE(
      client.SendAll("POST /chunked HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "4\r\nwxyz\r\n3\r\nend\r\n0\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n7:end"), std::string::npos);
}

TEST_F(HttpServerTest, ClosingFromEitherSideIsReported) {
  // Closes from inside the request callback, leaving the request unanswered.
  delegate_.on_request = [this](int id, const HttpServerRequestInfo&) { server_->Close(id); };
  BlockingSocket closed_by_server = ConnectClient();
  ASSERT_TRUE(closed_by_server.SendAll("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(closed_by_server.PeerClosed());
  EXPECT_TRUE(WaitForClose());

  { BlockingSocket closed_by_client = ConnectClient(); }
  // The first close came from the server; the second comes from the client whose scope ended
  // without a request.
  EXPECT_TRUE(delegate_.WaitFor([this] { return delegate_.closes.size() == 2; }));
}

TEST_F(HttpServerTest, ResponseOverTheSendCapClosesTheConnection) {
  // The cap is set on connect, before a request can be answered. The status line "HTTP/1.1 200 OK"
  // with its line break is already 17 bytes, so no response fits in 16.
  delegate_.on_connect = [this](int id) { EXPECT_TRUE(server_->SetSendBufferSize(id, 16)); };
  AnswerWithPath();
  BlockingSocket client = ConnectClient();
  ASSERT_TRUE(client.SendAll("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(client.PeerClosed());
}

TEST_F(HttpServerTest, DestroyingTheServerClosesConnectionsWithoutReporting) {
  BlockingSocket client = ConnectClient();
  // Makes sure the server holds the connection before it is destroyed; otherwise there might be
  // nothing to close.
  ASSERT_TRUE(delegate_.WaitFor([this] { return !delegate_.connects.empty(); }));
  io_.RunAndWait([this] { server_.reset(); });
  EXPECT_TRUE(client.PeerClosed());
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.closes.empty(); }));
}

TEST(TCPServerSocketTest, ReportsListenErrorsAsNetErrors) {
  TestIOThread io;
  TCPServerSocket first;
  ASSERT_EQ(first.ListenWithAddressAndPort("::1", 0, 5), OK);
  IPEndPoint taken;
  ASSERT_EQ(first.GetLocalAddress(&taken), OK);
  EXPECT_EQ(taken.address(), IPAddress::IPv6Localhost());

  TCPServerSocket second;
  // The first socket still listens on this port. In the next call "localhost" is a name where an
  // address literal is expected, which gives a different error.
  EXPECT_EQ(second.ListenWithAddressAndPort("::1", taken.port(), 5), ERR_ADDRESS_IN_USE);
  EXPECT_EQ(second.ListenWithAddressAndPort("localhost", 0, 5), ERR_ADDRESS_INVALID);
}

// A client text frame, masked as RFC 6455 requires; payloads under 126 bytes.
std::string MaskedTextFrame(const std::string& payload) {
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  // 0x81 marks a final text frame. In the second byte 0x80 says the payload is masked and the low
  // seven bits hold its length, so "hello" gives 0x85.
  std::string frame = {static_cast<char>(0x81), static_cast<char>(0x80 | payload.size())};
  frame.append(key, 4);
  // The four key bytes repeat over the payload: in "hello" the final "o" is masked with key[0]
  // again.
  for (size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ key[i % 4]);
  return frame;
}

// The lines passed in must each end with a line break; the one added after them is the blank line
// that ends the head.
std::string UpgradeRequest(const std::string& version_and_key_lines) {
  return "GET /session/abc HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
         version_and_key_lines + "\r\n";
}

class HttpServerWebSocketTest : public HttpServerTest {
 protected:
  void AcceptUpgrades() {
    // Accepts each upgrade at once, whatever its version and key, so that the server's own check
    // decides between handshake and refusal.
    delegate_.on_upgrade = [this](int id, const HttpServerRequestInfo& info) { server_->AcceptWebSocket(id, info); };
  }
};

TEST_F(HttpServerWebSocketTest, AcceptsTheSampleKeyWithVersions13And8) {
  AcceptUpgrades();
  delegate_.on_message = [this](int id, const std::string& data) { server_->SendOverWebSocket(id, "re:" + data); };
  for (const char* version : {"13", "8"}) {
    SCOPED_TRACE(version);
    BlockingSocket client = ConnectClient();
    ASSERT_TRUE(client.SendAll(UpgradeRequest(std::string("Sec-WebSocket-Version: ") + version +
                                              "\r\nSec-WebSocket-Key: " + kSampleKey + "\r\n")));
    std::string head = client.ReadUntil("\r\n\r\n");
    EXPECT_EQ(head.rfind("HTTP/1.1 101 WebSocket Protocol Handshake\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nUpgrade: WebSocket\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nConnection: Upgrade\r\n"), std::string::npos);
    EXPECT_NE(head.find(std::string("\r\nSec-WebSocket-Accept: ") + kSampleAccept + "\r\n"), std::string::npos);
    // The request offered no extension, so the answer must not name one.
    EXPECT_EQ(head.find("Sec-WebSocket-Extensions"), std::string::npos);

    ASSERT_TRUE(client.SendAll(MaskedTextFrame("hello")));
    // Two header bytes and the 8 bytes of "re:hello" make 10. The server's frame is unmasked, so
    // its text can be compared directly.
    EXPECT_EQ(client.ReadExactly(10), "\x81\x08re:hello");
  }
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.messages == std::vector<std::string>{"hello", "hello"}; }));
}

TEST_F(HttpServerWebSocketTest, NegotiatesPermessageDeflateWhenOffered) {
  AcceptUpgrades();
  delegate_.on_message = [this](int id, const std::string& data) { server_->SendOverWebSocket(id, data + data); };

  namespace websocket = boost::beast::websocket;
  // The client has an io_context of its own and uses only blocking calls on the test thread, so
  // nothing needs to run that context.
  boost::asio::io_context client_io;
  websocket::stream<boost::asio::ip::tcp::socket> client(client_io);
  client.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), address_.port()});
  websocket::permessage_deflate deflate;
  deflate.client_enable = true;
  client.set_option(deflate);
  websocket::response_type handshake;
  client.handshake(handshake, "localhost", "/session/abc");
  // Only the start is compared, since negotiated parameters may follow the extension's name.
  EXPECT_EQ(std::string(handshake[boost::beast::http::field::sec_websocket_extensions]).rfind("permessage-deflate", 0),
            0u);

  const std::string message(4000, 'z');
  client.write(boost::asio::buffer(message));
  boost::beast::flat_buffer reply;
  client.read(reply);
  // The reply is 8000 bytes once inflated. Together with the recorded message this covers both
  // directions, decompression by the server and by the client.
  EXPECT_EQ(boost::beast::buffers_to_string(reply.data()), message + message);
  EXPECT_TRUE(delegate_.Read([&] { return delegate_.messages == std::vector<std::string>{message}; }));
}

TEST_F(HttpServerWebSocketTest, BadUpgradesGetTheirRefusalText) {
  AcceptUpgrades();
  // The first case pairs a wrong version with a good key, and the others a good version with a
  // missing or bad key, so each refusal has one cause. "a2V5" is well-formed base64, but four
  // characters decode to 3 bytes, not 16.
  struct Case {
    const char* lines;
    const char* body;
  } cases[] = {
      {"Sec-WebSocket-Version: 12\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
       "Invalid request format. The version is not valid."},
      {"Sec-WebSocket-Version: 13\r\n", "Invalid request format. Sec-WebSocket-Key is empty or isn't specified."},
      {"Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: not base64 at all!\r\n",
       "Invalid request format. Sec-WebSocket-Key is not the base64 of 16 bytes."},
      {"Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: a2V5\r\n",
       "Invalid request format. Sec-WebSocket-Key is not the base64 of 16 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    BlockingSocket client = ConnectClient();
    ASSERT_TRUE(client.SendAll(UpgradeRequest(c.lines)));
    std::string response = client.ReadHttpResponse();
    EXPECT_EQ(response.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << response;
    // The 4 skips the blank line itself, leaving the body.
    EXPECT_EQ(response.substr(response.find("\r\n\r\n") + 4), c.body);
  }
}

TEST_F(HttpServerWebSocketTest, RefusedUpgradeIsAnsweredAndTheConnectionCarriesHttpAgain) {
  // Answers with SendResponse instead of AcceptWebSocket, so the delegate's own refusal goes out
  // and not one of the handshake texts.
  delegate_.on_upgrade = [this](int id, const HttpServerRequestInfo&) {
    HttpServerResponseInfo refusal(400);
    refusal.AddHeader("X-WebSocket-Reject-Reason", "bad request invalid session id abc");
    server_->SendResponse(id, refusal);
  };
  AnswerWithPath();
  BlockingSocket client = ConnectClient();
  ASSERT_TRUE(client.SendAll(UpgradeRequest("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: a2V5\r\n")));
  // No body was set, so there is no Content-Type, and "Content-Length: 0" tells the client that
  // the response ends here and the connection can be used again.
  EXPECT_EQ(client.ReadHttpResponse(),
            "HTTP/1.1 400 Bad Request\r\nX-WebSocket-Reject-Reason: bad request invalid session id abc\r\n"
            "Content-Length: 0\r\n\r\n");
  ASSERT_TRUE(client.SendAll("GET /after HTTP/1.1\r\n\r\n"));
  EXPECT_NE(client.ReadHttpResponse().find("\r\n\r\n/after"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::net
