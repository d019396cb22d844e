/*
 * Runs WebSocket against a ScriptedServer on the loopback interface, covering the handshake,
 * framing in both directions and the ways a connection ends. Three kinds of thread take part: the
 * test thread, the IO thread that owns the socket, and the server's connection threads that play
 * the scripts. The fixture moves socket calls to the IO thread and waits for them, while
 * RecordingListener hands what was received back to the test thread. Variables that a script
 * captures by reference are declared before the server, so that they outlive the threads using
 * them.
 */
#include "velmoradriver/net/websocket.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "velmoradriver/net/test_scripted_server.h"
#include "velmoradriver/net/websocket_listener.h"

namespace net = ostrel::net;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Only for waits that end early when the test passes.
constexpr auto kFailureWait = std::chrono::seconds(5);

// Lets the client see the bytes sent so far in a read of their own.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Written to on the IO thread and read on the test thread, so each access takes the mutex. The
// callbacks notify after each change, and the waits test a condition, so an event that came before
// the wait is not missed.
class RecordingListener : public WebSocketListener {
 public:
  void OnMessageReceived(std::string&& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
    changed_.notify_all();
  }
  void OnClose() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++close_count_;
    changed_.notify_all();
  }

  // Returns a copy of what is there, even when the wait ran out; the caller's matcher then shows
  // which messages are absent. The copy may also hold more than `count`.
  std::vector<std::string> WaitForMessages(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kFailureWait, [&] { return messages_.size() >= count; });
    return messages_;
  }
  // Does not wait, so it suits checks that no close has been reported.
  int close_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return close_count_;
  }
  // Returns 0 when no close came in time.
  int WaitForClose() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kFailureWait, [&] { return close_count_ > 0; });
    return close_count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> messages_;
  int close_count_ = 0;
};

class WebSocketTest : public testing::Test {
 protected:
  // WebSocket has to be destroyed on the IO thread. Doing it in the destructor body also makes
  // sure that io_ and listener_ still exist.
  ~WebSocketTest() override {
    io_.RunAndWait([this] { socket_.reset(); });
  }

  // Always returns ERR_IO_PENDING, so that the result is taken from the callback alone, even when
  // that ran before Connect returned.
  int Connect(const ostrel::Url& url) {
    return io_.RunAndWaitForResult([this, url](net::CompletionOnceCallback callback) {
      socket_ = std::make_unique<WebSocket>(url, &listener_);
      socket_->Connect(std::move(callback));
      return static_cast<int>(net::ERR_IO_PENDING);
    });
  }

  bool Send(const std::string& message) {
    bool sent = false;
    io_.RunAndWait([&] { sent = socket_->Send(message); });
    return sent;
  }

  // The script holds its own copy of `reply`, as it runs on a server thread after this function
  // has returned.
  static ScriptedServer::Script Reply(std::string reply) {
    return [reply](ScriptedServer::Connection& connection) {
      connection.Send(reply);
      connection.HoldUntilStopped();
    };
  }

  net::TestIOThread io_;
  // Declared before socket_, because the listener must outlive the WebSocket that points to it.
  RecordingListener listener_;
  std::unique_ptr<WebSocket> socket_;
};

TEST_F(WebSocketTest, AcceptsOnlyAProperUpgradeReply) {
  struct Case {
    const char* name;
    std::string status_line;
    std::string headers;  // the accept header is added unless `wrong_accept`
    bool wrong_accept;
    int expected;
  };
  // Each failing case spoils one thing and leaves the rest valid. The accepted one also shows that
  // "Upgrade" may stand in a comma-separated list and that "websocket" matches in lower case.
  const std::vector<Case> cases = {
      {"accepted", "HTTP/1.1 101 Switching Protocols", "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n",
       false, net::OK},
      {"wrong accept value", "HTTP/1.1 101 Switching Protocols", "Upgrade: websocket\r\nConnection: Upgrade\r\n", true,
       net::ERR_FAILED},
      {"status 200", "HTTP/1.1 200 OK", "Upgrade: websocket\r\nConnection: Upgrade\r\n", false, net::ERR_FAILED},
      {"no Connection header", "HTTP/1.1 101 Switching Protocols", "Upgrade: websocket\r\n", false, net::ERR_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(net::IPAddress::IPv4Localhost(), {[&c](ScriptedServer::Connection& connection) {
                            std::string accept = connection.AcceptReply();
                            // Keeps the text from the accept header on, including the empty line
                            // that ends the head, so the case's own status line and headers can go
                            // in front.
                            accept = accept.substr(accept.find("Sec-WebSocket-Accept"));
                            // A well-formed value, but computed from another key.
                            if (c.wrong_accept)
                              accept = "Sec-WebSocket-Accept: " + WebSocketAcceptFor("other") + "\r\n\r\n";
                            connection.Send(c.status_line + "\r\n" + c.headers + accept);
                            // Holding the connection open means a failure has to come from the
                            // reply check and not from the peer's close.
                            connection.HoldUntilStopped();
                          }});
    EXPECT_EQ(Connect(server.Url("ws", "127.0.0.1")), c.expected);
    // Ends the client before this round's server goes out of scope.
    io_.RunAndWait([this] { socket_.reset(); });
  }
}

TEST_F(WebSocketTest, UpgradeRequestNamesPathAndBracketedHost) {
  std::string request;
  std::mutex mutex;
  ScriptedServer server(net::IPAddress::IPv6Localhost(), {[&](ScriptedServer::Connection& connection) {
                          {
                            // The inner block frees the mutex before HoldUntilStopped. Otherwise
                            // the test thread would wait for the lock below while the script
                            // waited for the server's destruction, which comes only at the end of
                            // the test.
                            std::lock_guard<std::mutex> lock(mutex);
                            request = connection.request();
                          }
                          connection.Send(connection.AcceptReply());
                          connection.HoldUntilStopped();
                        }});
  ASSERT_EQ(Connect(server.Url("ws", "[::1]", "/devtools/page/A?x=1")), net::OK);
  std::lock_guard<std::mutex> lock(mutex);
  // The prefix fixes the order of the first two lines and the brackets around the IPv6 host.
  EXPECT_THAT(request, testing::StartsWith("GET /devtools/page/A HTTP/1.1\r\nHost: [::1]\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\nSec-WebSocket-Version: 13\r\n"));
}

TEST_F(WebSocketTest, ReplySplitOverReadsWithFrameRightAfterIt) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[](ScriptedServer::Connection& connection) {
                          const std::string reply = connection.AcceptReply();
                          // Twenty bytes are less than the whole head, so the client has to keep
                          // them and go on reading.
                          connection.Send(reply.substr(0, 20));
                          Pause();
                          // The frame shares a send with the end of the head, so its bytes can
                          // arrive in the read that completes the handshake and must not be lost
                          // with the reply.
                          connection.Send(reply.substr(20) + ServerFrame("first"));
                          connection.HoldUntilStopped();
                        }});
  ASSERT_EQ(Connect(server.Url("ws", "127.0.0.1")), net::OK);
  EXPECT_THAT(listener_.WaitForMessages(1), ElementsAre("first"));
}

TEST_F(WebSocketTest, DeliversEachFrameOnceComplete) {
  const net::WebSocketMaskingKey key{{0x12, 0x34, 0x56, 0x78}};
  ScriptedServer server(
      net::IPAddress::IPv4Localhost(), {[&key](ScriptedServer::Connection& connection) {
        connection.Send(connection.AcceptReply());
        const std::string split = ServerFrame("split over reads");
        // The header is two bytes long, so this cuts it in half. The next piece brings its second
        // byte and "spli", the last one the rest.
        connection.Send(split.substr(0, 1));
        Pause();
        connection.Send(split.substr(1, 5));
        Pause();
        connection.Send(split.substr(6));
        connection.Send(ServerFrame("one") + ServerFrame("two"));
        // The key offset must carry on across the pieces.
        const std::string masked = ServerFrame("masked in pieces", true, net::WebSocketFrameHeader::kOpCodeText, key);
        // Six header bytes, key included, and three of payload: the second piece starts at offset
        // 3 and has to be unmasked with 0x78 first.
        connection.Send(masked.substr(0, 9));
        Pause();
        connection.Send(masked.substr(9));
        // Fragments are not joined: each arrives as a message of its own, which is why six are
        // expected below.
        connection.Send(ServerFrame("fragment ", false) +
                        ServerFrame("continued", true, net::WebSocketFrameHeader::kOpCodeContinuation));
        connection.HoldUntilStopped();
      }});
  ASSERT_EQ(Connect(server.Url("ws", "127.0.0.1")), net::OK);
  EXPECT_THAT(listener_.WaitForMessages(6),
              ElementsAre("split over reads", "one", "two", "masked in pieces", "fragment ", "continued"));
}

// Reads grow past the first buffer's size while the message streams in; the
// masking offset and the bytes of the next frame must survive each growth.
TEST_F(WebSocketTest, ALargeMessageArrivesWholeOverGrowingReads) {
  const net::WebSocketMaskingKey key{{0x9a, 0x01, 0x7f, 0xe3}};
  // 3,145,745 bytes, more than three of the largest reads can hold.
  std::string large(3 * WebSocket::kMaxReadBufferSize + 17, '\0');
  // A period of 23 shares no factor with the 4-byte key or the power-of-two buffer sizes, so a
  // piece that is lost, repeated or shifted by such a size shows up as a mismatch.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 23);
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[&](ScriptedServer::Connection& connection) {
                          connection.Send(connection.AcceptReply() +
                                          ServerFrame(large, true, net::WebSocketFrameHeader::kOpCodeText, key) +
                                          ServerFrame("after"));
                          connection.HoldUntilStopped();
                        }});
  ASSERT_EQ(Connect(server.Url("ws", "127.0.0.1")), net::OK);
  const std::vector<std::string> messages = listener_.WaitForMessages(2);
  ASSERT_EQ(messages.size(), 2u);
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
  EXPECT_TRUE(messages[0] == large);
  EXPECT_EQ(messages[1], "after");
}

TEST_F(WebSocketTest, SendsMaskedFramesWithTheShortestLengthEncoding) {
  std::mutex mutex;
  std::vector<size_t> header_sizes;
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[&](ScriptedServer::Connection& connection) {
                          connection.Send(connection.AcceptReply());
                          for (int i = 0; i < 3; ++i) {
                            std::optional<ScriptedServer::ClientFrame> frame = connection.ReadFrame();
                            // Ending early leaves header_sizes short, which the final matcher
                            // reports.
                            if (!frame) return;
                            {
                              // Recorded before the echo, so that all three sizes are in place
                              // once the test thread has seen the third message.
                              std::lock_guard<std::mutex> lock(mutex);
                              header_sizes.push_back(frame->header_size);
                            }
                            connection.Send(ServerFrame(frame->payload));
                          }
                        }});
  ASSERT_EQ(Connect(server.Url("ws", "127.0.0.1")), net::OK);
  // The sizes sit at the limits of the encoding: 125 is the last to fit the 7-bit length, 126 the
  // first to need 16 bits and 65536 the first to need 64.
  const std::vector<std::string> messages = {std::string(125, 'a'), std::string(126, 'b'), std::string(65536, 'c')};
  for (const std::string& message : messages) EXPECT_TRUE(Send(message));
  // Echoed back unmasked: the payloads arrived intact.
  EXPECT_EQ(listener_.WaitForMessages(3), messages);
  std::lock_guard<std::mutex> lock(mutex);
  // Two header bytes, then 0, 2 or 8 length bytes, then the 4-byte key.
  EXPECT_THAT(header_sizes, ElementsAre(6u, 8u, 14u));
}

TEST_F(WebSocketTest, PeerCloseEndsTheOpenSocket) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[](ScriptedServer::Connection& connection) {
                          connection.Send(connection.AcceptReply() + ServerFrame("last"));
                          // Not at once: that could race the client's liveness
                          // check after its handshake write.
                          Pause();
                          connection.Close();
                        }});
  ASSERT_EQ(Connect(server.Url("ws", "127.0.0.1")), net::OK);
  // The exact count also shows that the close was not reported twice by then.
  EXPECT_EQ(listener_.WaitForClose(), 1);
  // The frame precedes the end of the stream, so it was delivered before OnClose and this wait
  // ends at once.
  EXPECT_THAT(listener_.WaitForMessages(1), ElementsAre("last"));
  EXPECT_FALSE(Send("after close"));
}

TEST_F(WebSocketTest, ConnectFailsWhenThePeerGoesAwayOrIsAbsent) {
  {
    ScriptedServer server(net::IPAddress::IPv4Localhost(),
                          {[](ScriptedServer::Connection& connection) { connection.Close(); }});
    // The server closes after reading the request, without an answer. The client sees the stream
    // end during its handshake, which reaches the connect callback as ERR_FAILED.
    EXPECT_EQ(Connect(server.Url("ws", "127.0.0.1")), net::ERR_FAILED);
  }
  io_.RunAndWait([this] { socket_.reset(); });
  ostrel::Url closed_port;
  {
    // Exists only to obtain a port number: its script never runs, and after this block nothing
    // listens there.
    ScriptedServer server(net::IPAddress::IPv4Localhost(), {Reply("")});
    closed_port = server.Url("ws", "127.0.0.1");
  }
  EXPECT_EQ(Connect(closed_port), net::ERR_CONNECTION_REFUSED);
  // A connect that never opened does not report a close.
  EXPECT_EQ(listener_.close_count(), 0);
}

}  // namespace
