#ifndef VELMORADRIVER_SERVER_WEBSOCKET_UPGRADE_DECISION_H_
#define VELMORADRIVER_SERVER_WEBSOCKET_UPGRADE_DECISION_H_

#include <string>

#include "ostrel/net/server/http_server_response_info.h"
#include "velmoradriver/session_connection_map.h"

// Whether a client's WebSocket upgrade is taken, and for which session, or
// why not.
struct WebSocketUpgradeDecision {
  bool accept = false;
  // The session the connection would belong to; set once the path names one.
  std::string session_id;
  // Set when refused.
  std::string reject_reason;
};

// Decides on an upgrade of `path`, the request's whole path: the url base is
// not removed, so it must be "/session/" and one session id, and that session
// must be allowed a WebSocket and have none open.
WebSocketUpgradeDecision DecideWebSocketUpgrade(const std::string& path, const SessionConnectionMap& connections);

// The refusal of an upgrade: HTTP 400 with the reason in the header
// "X-WebSocket-Reject-Reason" and no body.
ostrel::net::HttpServerResponseInfo MakeWebSocketRejectResponse(const std::string& reason);

#endif  // VELMORADRIVER_SERVER_WEBSOCKET_UPGRADE_DECISION_H_
