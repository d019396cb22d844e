#ifndef VELMORADRIVER_NET_WEBSOCKET_LISTENER_H_
#define VELMORADRIVER_NET_WEBSOCKET_LISTENER_H_

#include <string>

// Hears what a WebSocket receives. Called on the IO thread.
class WebSocketListener {
 public:
  virtual ~WebSocketListener() = default;

  // One whole frame's payload, handed over.
  virtual void OnMessageReceived(std::string&& message) = 0;
  // The open connection has ended.
  virtual void OnClose() = 0;
};

#endif  // VELMORADRIVER_NET_WEBSOCKET_LISTENER_H_
