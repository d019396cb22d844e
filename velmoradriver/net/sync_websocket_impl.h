#ifndef VELMORADRIVER_NET_SYNC_WEBSOCKET_IMPL_H_
#define VELMORADRIVER_NET_SYNC_WEBSOCKET_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/time.h"
#include "velmoradriver/net/sync_websocket.h"

class DriverURLRequestContextGetter;

// The live SyncWebSocket: a WebSocket on the getter's network (IO) thread,
// driven from the calling thread through posted tasks. Replies to commands
// that this process's DevTools clients did not send are dropped on arrival.
class SyncWebSocketImpl : public SyncWebSocket {
 public:
  // How long each connect attempt waits for an outcome before the next one
  // starts over with a new connection.
  static std::vector<ostrel::TimeDelta> DefaultConnectAttemptWaits();

  explicit SyncWebSocketImpl(std::shared_ptr<DriverURLRequestContextGetter> context_getter);
  SyncWebSocketImpl(std::shared_ptr<DriverURLRequestContextGetter> context_getter,
                    std::vector<ostrel::TimeDelta> connect_attempt_waits);
  SyncWebSocketImpl(const SyncWebSocketImpl&) = delete;
  SyncWebSocketImpl& operator=(const SyncWebSocketImpl&) = delete;
  ~SyncWebSocketImpl() override;

  bool IsConnected() override;
  bool Connect(const ostrel::Url& url) override;
  bool Send(const std::string& message) override;
  ReceiveStatus ReceiveMessage(std::string* message, const Timeout& timeout) override;
  bool HasPendingMessage() override;

 private:
  // The state that the IO thread shares; it outlives every task posted for
  // it and is destroyed on the IO thread.
  class SharedCore;

  const std::vector<ostrel::TimeDelta> connect_attempt_waits_;
  const std::shared_ptr<SharedCore> core_;
};

#endif  // VELMORADRIVER_NET_SYNC_WEBSOCKET_IMPL_H_
