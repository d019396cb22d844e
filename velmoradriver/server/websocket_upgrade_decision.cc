/*
 * Splits the request path into segments and looks the session id up in the connection map; the
 * first check that fails supplies the refusal's reason.
 */
#include "velmoradriver/server/websocket_upgrade_decision.h"

#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/base/strings/string_split.h"

namespace {

WebSocketUpgradeDecision Refuse(std::string session_id, std::string reason) {
  return WebSocketUpgradeDecision{false, std::move(session_id), std::move(reason)};
}

}  // namespace

WebSocketUpgradeDecision DecideWebSocketUpgrade(const std::string& path, const SessionConnectionMap& connections) {
  // Empty segments are dropped and the rest trimmed, so "//session//abc" yields "session" and
  // "abc", while "/wd/hub/session/abc" yields four segments and is refused.
  const std::vector<std::string_view> segments =
      ostrel::SplitStringViews(path, "/", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY);
  if (segments.size() != 2 || segments[0] != "session") return Refuse("", "bad request received path " + path);

  const std::string session_id(segments[1]);
  const auto entry = connections.find(session_id);
  if (entry == connections.end()) return Refuse(session_id, "bad request invalid session id " + session_id);
  // -1 marks a session with no connection open; another value, such as 7, refuses a second one.
  if (entry->second != -1) {
    return Refuse(session_id, "bad request only one connection for session id " + session_id + " is allowed");
  }
  return WebSocketUpgradeDecision{true, session_id, ""};
}

ostrel::net::HttpServerResponseInfo MakeWebSocketRejectResponse(const std::string& reason) {
  ostrel::net::HttpServerResponseInfo response(400);
  response.AddHeader("X-WebSocket-Reject-Reason", reason);
  return response;
}
