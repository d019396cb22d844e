/*
 * Plays a recorded log back as if it were a live DevTools connection. ReceiveMessage and
 * HasPendingMessage both draw from the same reader through NextOwnEntry, and the latter puts its
 * entry back so that polling loses nothing. Send keeps only the command's id, which
 * HasPendingMessage compares with the recorded ids.
 */
#include "velmoradriver/log_replay/log_replay_socket.h"

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"

LogReplaySocket::LogReplaySocket(const ostrel::FilePath& log_path) : log_reader_(log_path) {}

LogReplaySocket::~LogReplaySocket() = default;

void LogReplaySocket::SetId(const std::string& id) { id_ = id; }

bool LogReplaySocket::IsConnected() { return connected_; }

bool LogReplaySocket::Connect(const ostrel::Url&) {
  connected_ = true;
  return true;
}

bool LogReplaySocket::Send(const std::string& message) {
  std::unique_ptr<ostrel::Value> command = ostrel::JsonReader::Read(message);
  const ostrel::DictionaryValue* dict = nullptr;
  int id = 0;
  if (command && command->GetAsDictionary(&dict) && dict->GetIntegerWithoutPathExpansion("id", &id)) last_sent_id_ = id;
  return true;
}

std::unique_ptr<LogEntry> LogReplaySocket::NextOwnEntry(bool include_requests) {
  while (std::unique_ptr<LogEntry> entry = log_reader_.GetNext(LogEntry::Protocol::kWebSocket)) {
    // Entries passed over here are gone for good, which is harmless to other clients because each
    // socket has its own reader.
    if (entry->socket_id != id_) continue;
    if (!include_requests && entry->event_type == LogEntry::EventType::kRequest) continue;
    return entry;
  }
  return nullptr;
}

SyncWebSocket::ReceiveStatus LogReplaySocket::ReceiveMessage(std::string* message, const Timeout&) {
  if (id_.empty()) return ReceiveStatus::kDisconnected;
  std::unique_ptr<LogEntry> entry = NextOwnEntry(false);
  if (!entry) return ReceiveStatus::kDisconnected;
  // The payload goes in unquoted, as it is JSON text already: id 7 with payload {} becomes
  // {"id":7,"result":{}}, apart from the payload's line break.
  if (entry->event_type == LogEntry::EventType::kEvent)
    *message = "{\"method\":\"" + entry->command_name + "\",\"params\":" + entry->payload + "}";
  else
    *message = "{\"id\":" + std::to_string(entry->id) + ",\"result\":" + entry->payload + "}";
  return ReceiveStatus::kOk;
}

bool LogReplaySocket::HasPendingMessage() {
  // The client's own commands count here, so a recorded command that has not been sent yet holds
  // back whatever follows it.
  std::unique_ptr<LogEntry> entry = NextOwnEntry(true);
  if (!entry) return false;
  // Compares with <=, so after id 7 was sent an entry with id 5 is pending too, while one with id
  // 8 is not.
  const bool pending = entry->event_type == LogEntry::EventType::kEvent || entry->id <= last_sent_id_;
  log_reader_.UndoGetNext(std::move(entry));
  return pending;
}
