#ifndef TESTS_FAKES_FAKE_SYNC_WEBSOCKET_H_
#define TESTS_FAKES_FAKE_SYNC_WEBSOCKET_H_

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "velmoradriver/net/sync_websocket.h"
#include "velmoradriver/net/sync_websocket_factory.h"

// A scripted blocking WebSocket for unit tests of DevTools clients. Each
// command sent is recorded and handed to the script, which queues what the
// browser would answer. Receiving never blocks: an empty queue is a timeout at
// once.
class FakeSyncWebSocket : public SyncWebSocket {
 public:
  using Script = std::function<void(FakeSyncWebSocket* socket, const ostrel::DictionaryValue& command)>;

  FakeSyncWebSocket();
  FakeSyncWebSocket(const FakeSyncWebSocket&) = delete;
  FakeSyncWebSocket& operator=(const FakeSyncWebSocket&) = delete;
  ~FakeSyncWebSocket() override;

  // A factory whose sockets are fakes; `*latest` points at the newest one.
  static SyncWebSocketFactory CreateFactory(FakeSyncWebSocket** latest);

  void SetScript(Script script);
  // Outcomes of the coming Connect calls, oldest first; success once used up.
  void SetConnectResults(std::deque<bool> results);
  // The browser went away: receiving reports a disconnection.
  void Disconnect();

  void QueueMessage(const std::string& message);
  void QueueEvent(const std::string& method, const ostrel::DictionaryValue& params,
                  const std::string& session_id = std::string());
  void QueueResult(int id, const ostrel::DictionaryValue& result, const std::string& session_id = std::string());
  void QueueError(int id, int code, const std::string& message, const std::string& session_id = std::string());

  const std::string& id() const { return id_; }
  int connect_count() const { return connect_count_; }
  // The commands sent, parsed, oldest first.
  const std::vector<std::unique_ptr<ostrel::DictionaryValue>>& sent() const { return sent_; }
  // The methods of the commands sent, oldest first.
  std::vector<std::string> SentMethods() const;

  // SyncWebSocket:
  void SetId(const std::string& id) override;
  bool IsConnected() override;
  bool Connect(const ostrel::Url& url) override;
  bool Send(const std::string& message) override;
  ReceiveStatus ReceiveMessage(std::string* message, const Timeout& timeout) override;
  bool HasPendingMessage() override;

 private:
  void QueueDictionary(const ostrel::DictionaryValue& message, const std::string& session_id);

  std::string id_;
  bool connected_ = false;
  int connect_count_ = 0;
  std::deque<bool> connect_results_;
  Script script_;
  std::deque<std::string> queue_;
  std::vector<std::unique_ptr<ostrel::DictionaryValue>> sent_;
};

#endif  // TESTS_FAKES_FAKE_SYNC_WEBSOCKET_H_
