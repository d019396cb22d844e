#ifndef VELMORADRIVER_SERVER_SESSION_WEBSOCKET_REPLY_H_
#define VELMORADRIVER_SERVER_SESSION_WEBSOCKET_REPLY_H_

#include <string>

// The answer to `message`, a message that a client sent on a session's
// WebSocket. No command is served there, so every message is answered at once
// with the error form that clients of that channel speak, {"type": "error",
// "id": <the message's id, or null>, "error": "unknown command", "message"},
// and the client goes on over HTTP instead of waiting.
std::string MakeSessionWebSocketReply(const std::string& message);

#endif  // VELMORADRIVER_SERVER_SESSION_WEBSOCKET_REPLY_H_
