/*
 * Checks playback for a single client of a log. The sockets read either recorded files or a small
 * log written in the test, and the expected strings are whole DevTools messages rebuilt from the
 * entries. Since receiving consumes entries and asking for pending ones does not, the order of the
 * calls in each test is part of what it checks.
 */
#include "velmoradriver/log_replay/log_replay_socket.h"

#include <gtest/gtest.h>

#include <string>

#include "ostrel/url/url.h"
#include "velmoradriver/log_replay/test_logs.h"

namespace {

using ReceiveStatus = SyncWebSocket::ReceiveStatus;

// ReceiveMessage does not use its timeout, so one default value serves all calls.
const Timeout kNoWait;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a disconnect
// the message stays empty, so the caller's comparison fails as well.
std::string Receive(LogReplaySocket& socket) {
  std::string message;
  EXPECT_EQ(socket.ReceiveMessage(&message, kNoWait), ReceiveStatus::kOk);
  return message;
}

void ExpectLogOver(LogReplaySocket& socket) {
  std::string message;
  EXPECT_FALSE(socket.HasPendingMessage());
  EXPECT_EQ(socket.ReceiveMessage(&message, kNoWait), ReceiveStatus::kDisconnected);
}

// Both clients have a response with id 1, so only the socket id tells them apart. The calls
// alternate to show that neither socket uses up entries of the other.
TEST(LogReplaySocketTest, EachClientGetsOnlyItsOwnEntriesInOrder) {
  LogReplaySocket first(TestLogPath("two_clients.log"));
  LogReplaySocket second(TestLogPath("two_clients.log"));
  first.SetId("AAAA");
  second.SetId("BBBB");

  // The payload ends with its own line break, hence the break between the two closing braces.
  EXPECT_EQ(Receive(first), "{\"id\":1,\"result\":{\n}\n}");
  EXPECT_EQ(Receive(second),
            "{\"method\":\"Runtime.executionContextCreated\",\"params\":{\n   \"context\": {\n"
            "      \"id\": 3\n   }\n}\n}");
  EXPECT_EQ(Receive(first), "{\"method\":\"Page.loadEventFired\",\"params\":{\n   \"timestamp\": 2.5\n}\n}");
  EXPECT_EQ(Receive(second), "{\"id\":1,\"result\":{\n}\n}");
  EXPECT_EQ(Receive(first),
            "{\"id\":2,\"result\":{\n   \"result\": {\n      \"type\": \"number\",\n"
            "      \"value\": 2\n   }\n}\n}");
  ExpectLogOver(first);
  ExpectLogOver(second);
}

// The log holds an event, command 7 and response 7, in that order.
TEST(LogReplaySocketTest, ResponseIsPendingOnlyOnceItsIdWasSent) {
  const std::string stamp = "[1700000000.123][DEBUG]: ";
  TempLog log(stamp + "DevTools WebSocket Event: Page.loadEventFired S {}\n" + stamp +
              "DevTools WebSocket Command: Page.reload (id=7) S {}\n" + stamp +
              "DevTools WebSocket Response: Page.reload (id=7) S {}\n");
  LogReplaySocket socket(log.path());
  socket.SetId("S");

  EXPECT_TRUE(socket.HasPendingMessage()) << "an event is always pending";
  EXPECT_TRUE(socket.HasPendingMessage()) << "asking does not consume";
  // Takes the event, which leaves command 7 as the next entry; it blocks until an id of at least 7
  // is sent.
  Receive(socket);

  EXPECT_FALSE(socket.HasPendingMessage());
  EXPECT_TRUE(socket.Send("{\"id\":6,\"method\":\"Page.enable\"}"));
  EXPECT_FALSE(socket.HasPendingMessage());
  EXPECT_TRUE(socket.Send("not json"));
  EXPECT_TRUE(socket.Send("{\"method\":\"Page.enable\"}"));
  EXPECT_FALSE(socket.HasPendingMessage()) << "a message without id keeps the last id";
  EXPECT_TRUE(socket.Send("{\"id\":7,\"method\":\"Page.reload\"}"));
  EXPECT_TRUE(socket.HasPendingMessage());
  // Receiving skips the recorded command and returns the response behind it.
  EXPECT_EQ(Receive(socket), "{\"id\":7,\"result\":{}\n}");
  ExpectLogOver(socket);
}

TEST(LogReplaySocketTest, SocketWithoutIdIsDisconnected) {
  LogReplaySocket socket(TestLogPath("two_clients.log"));
  EXPECT_FALSE(socket.IsConnected());
  // Connecting works without an id, but no entries can be chosen until one is set.
  EXPECT_TRUE(socket.Connect(ostrel::Url("ws://127.0.0.1:1/devtools/page/AAAA")));
  EXPECT_TRUE(socket.IsConnected());
  std::string message;
  EXPECT_EQ(socket.ReceiveMessage(&message, kNoWait), ReceiveStatus::kDisconnected);
}

TEST(LogReplaySocketTest, FailedHttpRequestsDoNotEndTheReplay) {
  LogReplaySocket socket(TestLogPath("failed_http_requests.log"));
  socket.SetId("PAGE1");
  // Seven characters cover the message up to the one-digit id, so the rest of the payload does not
  // matter.
  EXPECT_EQ(Receive(socket).substr(0, 7), "{\"id\":1");
  EXPECT_EQ(Receive(socket).substr(0, 7), "{\"id\":2");
  ExpectLogOver(socket);
}

}  // namespace
