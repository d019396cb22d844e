/*
 * Runs the upgrade decision over a table of paths against one fixed connection map, then checks
 * the reject response's status, body and single header.
 */
#include "velmoradriver/server/websocket_upgrade_decision.h"

#include "gtest/gtest.h"

namespace {

struct UpgradeCase {
  const char* path;
  bool accept;
  const char* session_id;
  const char* reject_reason;
};

TEST(DecideWebSocketUpgradeTest, AcceptsOnlySessionPathsOfSessionsWithoutAnOpenConnection) {
  // "abc" is free, "busy" already holds connection 7 and "nope" is left out, so the rows reach
  // every outcome of the lookup.
  const SessionConnectionMap connections = {{"abc", -1}, {"busy", 7}};
  const UpgradeCase cases[] = {
      {"/session/abc", true, "abc", ""},
      {"/session/abc/", true, "abc", ""},
      {"//session//abc", true, "abc", ""},
      {"/session/ abc ", true, "abc", ""},
      {"/wd/hub/session/abc", false, "", "bad request received path /wd/hub/session/abc"},
      {"/session/abc/x", false, "", "bad request received path /session/abc/x"},
      {"/session", false, "", "bad request received path /session"},
      {"/sessions/abc", false, "", "bad request received path /sessions/abc"},
      {"/", false, "", "bad request received path /"},
      {"/session/nope", false, "nope", "bad request invalid session id nope"},
      {"/session/busy", false, "busy", "bad request only one connection for session id busy is allowed"},
  };
  for (const UpgradeCase& c : cases) {
    const WebSocketUpgradeDecision decision = DecideWebSocketUpgrade(c.path, connections);
    EXPECT_EQ(c.accept, decision.accept) << c.path;
    // A refusal for the path's shape leaves the id empty, while one made after the path was parsed
    // keeps it. The path is streamed so that a failure names its row.
    EXPECT_EQ(c.session_id, decision.session_id) << c.path;
    EXPECT_EQ(c.reject_reason, decision.reject_reason) << c.path;
  }
}

TEST(MakeWebSocketRejectResponseTest, Is400WithTheReasonHeaderAndNoBody) {
  const ostrel::net::HttpServerResponseInfo response = MakeWebSocketRejectResponse("bad request invalid session id x");
  EXPECT_EQ(400, response.status_code());
  EXPECT_EQ("", response.body());
  // Asserted, not just expected, because the next lines index the first header.
  ASSERT_EQ(1u, response.headers().size());
  EXPECT_EQ("X-WebSocket-Reject-Reason", response.headers()[0].first);
  EXPECT_EQ("bad request invalid session id x", response.headers()[0].second);
}

}  // namespace
