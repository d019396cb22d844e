#ifndef VELMORADRIVER_NET_COMMAND_ID_H_
#define VELMORADRIVER_NET_COMMAND_ID_H_

// DevTools command ids are split between two senders so that their replies
// can be told apart; 0 belongs to neither.

// A DevToolsClient numbers its commands from 1.
inline bool IsDevToolsClientCommandId(int id) { return id > 0; }

// Commands a client passes through its own WebSocket carry negative ids.
inline bool IsWebSocketClientCommandId(int id) { return id < 0; }

#endif  // VELMORADRIVER_NET_COMMAND_ID_H_
