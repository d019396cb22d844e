/*
 * Plays the browser's end of a DevTools WebSocket in memory. Send parses and records a command,
 * then runs the script, whose Queue calls add JSON text to the one queue that ReceiveMessage
 * drains from the front. The connected flag gates both directions, so a Connect has to succeed
 * before anything is sent or received.
 */
#include "tests/fakes/fake_sync_websocket.h"

#include <utility>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/logging.h"

FakeSyncWebSocket::FakeSyncWebSocket() = default;
FakeSyncWebSocket::~FakeSyncWebSocket() = default;

SyncWebSocketFactory FakeSyncWebSocket::CreateFactory(FakeSyncWebSocket** latest) {
  // The test gets a plain pointer while the returned unique_ptr keeps ownership, so `*latest` is
  // good only as long as the socket's owner keeps it, and the variable behind `latest` must
  // outlive the factory.
  return [latest]() -> std::unique_ptr<SyncWebSocket> {
    auto socket = std::make_unique<FakeSyncWebSocket>();
    *latest = socket.get();
    return socket;
  };
}

void FakeSyncWebSocket::SetScript(Script script) { script_ = std::move(script); }

void FakeSyncWebSocket::SetConnectResults(std::deque<bool> results) { connect_results_ = std::move(results); }

// Leaves the queue alone: messages still in it cannot be received until a Connect succeeds, though
// HasPendingMessage keeps reporting them.
void FakeSyncWebSocket::Disconnect() { connected_ = false; }

void FakeSyncWebSocket::QueueMessage(const std::string& message) { queue_.push_back(message); }

void FakeSyncWebSocket::QueueEvent(const std::string& method, const ostrel::DictionaryValue& params,
                                   const std::string& session_id) {
  ostrel::DictionaryValue event;
  event.SetString("method", method);
  event.Set("params", params.DeepCopy());
  QueueDictionary(event, session_id);
}

void FakeSyncWebSocket::QueueResult(int id, const ostrel::DictionaryValue& result, const std::string& session_id) {
  ostrel::DictionaryValue response;
  response.SetInteger("id", id);
  response.Set("result", result.DeepCopy());
  QueueDictionary(response, session_id);
}

void FakeSyncWebSocket::QueueError(int id, int code, const std::string& message, const std::string& session_id) {
  ostrel::DictionaryValue response;
  response.SetInteger("id", id);
  response.SetInteger("error.code", code);
  response.SetString("error.message", message);
  QueueDictionary(response, session_id);
}

void FakeSyncWebSocket::QueueDictionary(const ostrel::DictionaryValue& message, const std::string& session_id) {
  ostrel::DictionaryValue copy = std::move(*message.DeepCopy());
  // An empty session id leaves the key out, so the message belongs to no session.
  if (!session_id.empty()) copy.SetString("sessionId", session_id);
  std::string text;
  ostrel::JsonWriter::Write(copy, &text);
  queue_.push_back(text);
}

std::vector<std::string> FakeSyncWebSocket::SentMethods() const {
  std::vector<std::string> methods;
  for (const auto& command : sent_) {
    std::string method;
    command->GetString("method", &method);
    methods.push_back(method);
  }
  return methods;
}

void FakeSyncWebSocket::SetId(const std::string& id) { id_ = id; }

bool FakeSyncWebSocket::IsConnected() { return connected_; }

bool FakeSyncWebSocket::Connect(const ostrel::Url& /*url*/) {
  ++connect_count_;
  bool result = true;
  // With results {false, true} the first call fails, the second succeeds, and a third finds the
  // deque empty and succeeds by default. A scripted failure also drops a connection that was up.
  if (!connect_results_.empty()) {
    result = connect_results_.front();
    connect_results_.pop_front();
  }
  connected_ = result;
  return result;
}

bool FakeSyncWebSocket::Send(const std::string& message) {
  if (!connected_) return false;
  std::unique_ptr<ostrel::DictionaryValue> command = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(message));
  CHECK(command) << "not a JSON object: " << message;
  // Recorded before the script runs, so the script already finds this command in sent(). The
  // script's reference is to the heap object, not the vector slot, and survives a nested Send that
  // grows the vector.
  sent_.push_back(std::move(command));
  if (script_) script_(this, *sent_.back());
  return true;
}

SyncWebSocket::ReceiveStatus FakeSyncWebSocket::ReceiveMessage(std::string* message, const Timeout& /*timeout*/) {
  if (!connected_) return ReceiveStatus::kDisconnected;
  if (queue_.empty()) return ReceiveStatus::kTimeout;
  *message = std::move(queue_.front());
  queue_.pop_front();
  return ReceiveStatus::kOk;
}

bool FakeSyncWebSocket::HasPendingMessage() { return !queue_.empty(); }
