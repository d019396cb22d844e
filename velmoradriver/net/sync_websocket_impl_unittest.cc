/*
 * Drives SyncWebSocketImpl from the test thread against a ScriptedServer that plays the browser's
 * side of the handshake and the frames after it. The tests cover which messages are kept, how a
 * receive ends, and when a connect is retried or given up. Scripts, client IO and test code run on
 * three different threads, so the tests use short pauses and bounded polling where order matters.
 * Declare the server before the socket, so that the client side is gone before the server waits
 * for its scripts to end.
 */
#include "velmoradriver/net/sync_websocket_impl.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "velmoradriver/net/driver_url_request_context_getter.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/net/test_scripted_server.h"

namespace net = ostrel::net;
using ReceiveStatus = SyncWebSocket::ReceiveStatus;
using testing::ElementsAre;

namespace {

// Long enough for the other side to act on loopback, short enough to be waited out in full. A
// tenth of it, 5 ms, is the polling interval.
constexpr ostrel::TimeDelta kShortWait = ostrel::TimeDelta::FromMilliseconds(50);
// Only for waits that end early when the test passes.
constexpr ostrel::TimeDelta kFailureWait = ostrel::TimeDelta::FromSeconds(5);

// The handshake reply and the frames go out in one write, so the client may find messages in the
// same read as the end of the handshake. Afterwards the connection stays open until the server
// stops, unless close_after is set.
ScriptedServer::Script AcceptThen(std::vector<std::string> frames, bool close_after = false) {
  return [frames, close_after](ScriptedServer::Connection& connection) {
    std::string bytes = connection.AcceptReply();
    for (const std::string& frame : frames) bytes += ServerFrame(frame);
    connection.Send(bytes);
    if (!close_after) {
      connection.HoldUntilStopped();
      return;
    }
    // A close at once can race the liveness check that the client makes when
    // its handshake write completes.
    ostrel::PlatformThread::Sleep(kShortWait);
    connection.Close();
  };
}

// Never answers the handshake, so a connect attempt that meets it can only time out.
void Hold(ScriptedServer::Connection& connection) { connection.HoldUntilStopped(); }

// getter_ is built from io_'s task runner, so io_ must stay declared first.
class SyncWebSocketImplTest : public testing::Test {
 protected:
  // Three attempts of 50 ms each, so an unanswered connect gives up after about 150 ms instead of
  // the 28 s of the default waits.
  std::unique_ptr<SyncWebSocket> MakeSocket() {
    return std::make_unique<SyncWebSocketImpl>(getter_, std::vector<ostrel::TimeDelta>(3, kShortWait));
  }

  // Reads what arrived until `count` messages or a timeout.
  std::vector<std::string> Receive(SyncWebSocket& socket, size_t count) {
    // The time limit is new for each message. A timeout or a close ends the loop early and gives a
    // shorter list, which the caller's matcher then reports.
    std::vector<std::string> messages;
    std::string message;
    while (messages.size() < count && socket.ReceiveMessage(&message, Timeout(kFailureWait)) == ReceiveStatus::kOk)
      messages.push_back(message);
    return messages;
  }

  // Returns quietly after 5 s even if the socket is still connected, so the caller's own checks
  // have to notice that.
  static void WaitUntilDisconnected(SyncWebSocket& socket) {
    const Timeout timeout(kFailureWait);
    while (socket.IsConnected() && !timeout.IsExpired()) ostrel::PlatformThread::Sleep(kShortWait / 10);
  }

  net::TestIOThread io_;
  std::shared_ptr<DriverURLRequestContextGetter> getter_ =
      std::make_shared<DriverURLRequestContextGetter>(io_.task_runner());
};

TEST_F(SyncWebSocketImplTest, TalksOverEitherLoopback) {
  struct Case {
    net::IPAddress address;
    const char* host;
  };
  for (const Case& c :
       {Case{net::IPAddress::IPv4Localhost(), "127.0.0.1"}, Case{net::IPAddress::IPv6Localhost(), "[::1]"},
        Case{net::IPAddress::IPv4Localhost(), "localhost"},
        // "localhost" resolves to 127.0.0.1, where nothing listens then.
        Case{net::IPAddress::IPv6Localhost(), "localhost"}}) {
    SCOPED_TRACE(c.host);
    ScriptedServer server(c.address, {[](ScriptedServer::Connection& connection) {
                            connection.Send(connection.AcceptReply());
                            std::optional<ScriptedServer::ClientFrame> frame = connection.ReadFrame();
                            // The echoed text is not a JSON dictionary, so the client's id filter
                            // lets it through although it contains an id.
                            connection.Send(ServerFrame(frame ? "echo " + frame->payload : "no frame"));
                            connection.HoldUntilStopped();
                          }});
    // Goes through the factory, so this also covers the live branch there and the default connect
    // waits.
    std::unique_ptr<SyncWebSocket> socket = CreateSyncWebSocketFactory(getter_).Run();
    ASSERT_FALSE(socket->IsConnected());
    ASSERT_TRUE(socket->Connect(server.Url("ws", c.host)));
    EXPECT_TRUE(socket->IsConnected());
    EXPECT_TRUE(socket->Send("{\"id\":1}"));
    EXPECT_THAT(Receive(*socket, 1), ElementsAre("echo {\"id\":1}"));
  }
}

// Ids 0, -5 and -2 and the string "7" are dropped, while 7 and 8 are kept. Only a top-level id
// counts: the 3 inside "result" does not save the message with id -2, and the -3 inside "params"
// does not condemn the event. That leaves six of the ten frames.
TEST_F(SyncWebSocketImplTest, KeepsOnlyRepliesToDevToolsClientCommands) {
  ScriptedServer server(
      net::IPAddress::IPv4Localhost(),
      {AcceptThen({"{\"id\":0}", "{\"id\":-5}", "{\"id\":\"7\"}", "{\"id\":7}", "{\"method\":\"Page.loadEventFired\"}",
                   "[1,2]", "not json", "{\"id\":8}", "{\"result\":{\"id\":3},\"id\":-2}",
                   "{\"params\":{\"id\":-3},\"method\":\"m\"}"})});
  std::unique_ptr<SyncWebSocket> socket = MakeSocket();
  ASSERT_TRUE(socket->Connect(server.Url("ws", "127.0.0.1")));
  EXPECT_THAT(Receive(*socket, 6), ElementsAre("{\"id\":7}", "{\"method\":\"Page.loadEventFired\"}", "[1,2]",
                                               "not json", "{\"id\":8}", "{\"params\":{\"id\":-3},\"method\":\"m\"}"));
  // The last frame sent is one that is kept, so once it has been read, all earlier frames have
  // been through the filter. An empty queue therefore means that they were dropped, not that they
  // are late.
  EXPECT_FALSE(socket->HasPendingMessage());
}

TEST_F(SyncWebSocketImplTest, ReceiveTimesOutOnAQuietOpenConnection) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {AcceptThen({})});
  std::unique_ptr<SyncWebSocket> socket = MakeSocket();
  ASSERT_TRUE(socket->Connect(server.Url("ws", "127.0.0.1")));
  std::string message = "untouched";
  // Made before the call, so kTimeout together with an expired timeout shows that the receive did
  // not return early.
  const Timeout timeout(kShortWait);
  EXPECT_EQ(socket->ReceiveMessage(&message, timeout), ReceiveStatus::kTimeout);
  EXPECT_TRUE(timeout.IsExpired());
  EXPECT_EQ(message, "untouched");
}

TEST_F(SyncWebSocketImplTest, ReceiveReportsACloseEvenWithMessagesQueued) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {AcceptThen({"{\"id\":1}", "{\"id\":2}"}, true)});
  std::unique_ptr<SyncWebSocket> socket = MakeSocket();
  ASSERT_TRUE(socket->Connect(server.Url("ws", "127.0.0.1")));
  WaitUntilDisconnected(*socket);
  // The close leaves the queue as it is, so messages are still pending although ReceiveMessage
  // will no longer deliver them.
  EXPECT_TRUE(socket->HasPendingMessage());
  std::string message;
  // A timeout without a deadline is fine here: the connection is already closed, so the call
  // returns without waiting.
  EXPECT_EQ(socket->ReceiveMessage(&message, Timeout()), ReceiveStatus::kDisconnected);
  EXPECT_FALSE(socket->Send("late"));
}

TEST_F(SyncWebSocketImplTest, ReceiveWithoutDeadlineWaitsForTheMessageOrTheClose) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[](ScriptedServer::Connection& connection) {
                          connection.Send(connection.AcceptReply());
                          // Gives the client time to be blocked in ReceiveMessage, so that the
                          // arriving frame has to wake it.
                          ostrel::PlatformThread::Sleep(kShortWait);
                          connection.Send(ServerFrame("{\"id\":1}"));
                          // Lets the client take the message first. If the close came too early,
                          // the first receive would report kDisconnected instead of the message.
                          ostrel::PlatformThread::Sleep(kShortWait);
                          connection.Close();
                        }});
  std::unique_ptr<SyncWebSocket> socket = MakeSocket();
  ASSERT_TRUE(socket->Connect(server.Url("ws", "127.0.0.1")));
  std::string message;
  EXPECT_EQ(socket->ReceiveMessage(&message, Timeout()), ReceiveStatus::kOk);
  EXPECT_EQ(message, "{\"id\":1}");
  EXPECT_EQ(socket->ReceiveMessage(&message, Timeout()), ReceiveStatus::kDisconnected);
}

// A 200 in place of the 101 is an outcome, not silence. It ends the first wait at once, and
// Connect returns that failure without starting another attempt.
TEST_F(SyncWebSocketImplTest, RefusedHandshakeFailsAtOnceWithoutRetry) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {[](ScriptedServer::Connection& connection) {
                          connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                          connection.HoldUntilStopped();
                        }});
  // Waits long enough that a retry would show.
  SyncWebSocketImpl socket(getter_, std::vector<ostrel::TimeDelta>(3, kFailureWait));
  // Equal to the first attempt's wait, so if it has not expired, the failure came from the
  // server's answer and not from a timeout.
  const Timeout elapsed(kFailureWait);
  EXPECT_FALSE(socket.Connect(server.Url("ws", "127.0.0.1")));
  EXPECT_FALSE(elapsed.IsExpired());
  EXPECT_EQ(server.connection_count(), 1);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_FALSE(socket.Send("{}"));
}

TEST_F(SyncWebSocketImplTest, RetriesAnUnansweredConnectWithANewConnection) {
  // Written on a connection thread and declared outside the block, so that it outlives the server
  // whose script refers to it.
  std::atomic<bool> first_dropped{false};
  {
    // The first connection gets no answer and records whether the client closed it. The second
    // attempt replaces the client's socket, which drops that connection, and is served by the
    // second script.
    ScriptedServer server(net::IPAddress::IPv4Localhost(), {[&first_dropped](ScriptedServer::Connection& connection) {
                                                              first_dropped = connection.WaitForClientClose();
                                                            },
                                                            AcceptThen({"{\"id\":3}"})});
    // Only the unanswered first attempt is cut short: a loaded machine may
    // take longer than that over the second handshake.
    auto socket = std::make_unique<SyncWebSocketImpl>(
        getter_, std::vector<ostrel::TimeDelta>{kShortWait, kFailureWait, kFailureWait});
    ASSERT_TRUE(socket->Connect(server.Url("ws", "127.0.0.1")));
    EXPECT_EQ(server.connection_count(), 2);
    EXPECT_THAT(Receive(*socket, 1), ElementsAre("{\"id\":3}"));
  }
  // The server has ended its connection threads by now.
  EXPECT_TRUE(first_dropped);
}

// The single script serves all three attempts, as the last script repeats. After the third wait
// Connect closes the socket before it returns, so Send fails and a receive without a deadline
// reports kDisconnected instead of blocking.
TEST_F(SyncWebSocketImplTest, GivesUpAfterTheLastWaitAndClosesTheSocket) {
  ScriptedServer server(net::IPAddress::IPv4Localhost(), {Hold});
  std::unique_ptr<SyncWebSocket> socket = MakeSocket();
  EXPECT_FALSE(socket->Connect(server.Url("ws", "127.0.0.1")));
  // The last attempt's connection may still wait in the listen queue.
  const Timeout accepted(kFailureWait);
  while (server.connection_count() < 3 && !accepted.IsExpired()) ostrel::PlatformThread::Sleep(kShortWait / 10);
  EXPECT_EQ(server.connection_count(), 3);
  EXPECT_FALSE(socket->IsConnected());
  EXPECT_FALSE(socket->Send("{}"));
  std::string message;
  EXPECT_EQ(socket->ReceiveMessage(&message, Timeout()), ReceiveStatus::kDisconnected);
}

}  // namespace
