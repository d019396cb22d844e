#ifndef VELMORADRIVER_NET_SYNC_WEBSOCKET_H_
#define VELMORADRIVER_NET_SYNC_WEBSOCKET_H_

#include <string>

#include "ostrel/url/url.h"
#include "velmoradriver/net/timeout.h"

// A WebSocket with blocking calls, for the thread that owns a DevTools
// client; never used on the IO thread, which it would block.
class SyncWebSocket {
 public:
  enum class ReceiveStatus { kOk = 0, kTimeout = 1, kDisconnected = 2 };

  virtual ~SyncWebSocket() = default;

  // The id of the client that owns this socket, for sockets that need it.
  virtual void SetId(const std::string& /*id*/) {}
  virtual bool IsConnected() = 0;
  // True once the connection is open.
  virtual bool Connect(const ostrel::Url& url) = 0;
  // True when the message was handed to the connection.
  virtual bool Send(const std::string& message) = 0;
  // Waits within `timeout` for the next message. A closed connection reports
  // kDisconnected even while messages are still queued.
  virtual ReceiveStatus ReceiveMessage(std::string* message, const Timeout& timeout) = 0;
  virtual bool HasPendingMessage() = 0;
};

#endif  // VELMORADRIVER_NET_SYNC_WEBSOCKET_H_
