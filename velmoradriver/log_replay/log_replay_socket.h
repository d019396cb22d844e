#ifndef VELMORADRIVER_LOG_REPLAY_LOG_REPLAY_SOCKET_H_
#define VELMORADRIVER_LOG_REPLAY_LOG_REPLAY_SOCKET_H_

#include <memory>
#include <string>

#include "ostrel/base/files/file_path.h"
#include "velmoradriver/log_replay/devtools_log_reader.h"
#include "velmoradriver/net/sync_websocket.h"

// Plays back to one DevTools client the responses and events that a driver
// log recorded for the client of the same id. Nothing reaches a browser.
class LogReplaySocket : public SyncWebSocket {
 public:
  explicit LogReplaySocket(const ostrel::FilePath& log_path);
  LogReplaySocket(const LogReplaySocket&) = delete;
  LogReplaySocket& operator=(const LogReplaySocket&) = delete;
  ~LogReplaySocket() override;

  // The id of the client whose entries are played back.
  void SetId(const std::string& id) override;
  bool IsConnected() override;
  // Always succeeds; the URL is not used.
  bool Connect(const ostrel::Url& url) override;
  // Notes the command's "id", which lets its recorded response become
  // pending. A message without an integer "id" leaves the last id as it was.
  bool Send(const std::string& message) override;
  // The next recorded response or event of this client, at once; the timeout
  // is not used. kDisconnected when no id is set, and when the log holds
  // nothing more for this client: the recording ends as a browser that went
  // away, so a waiting client fails instead of waiting for ever.
  ReceiveStatus ReceiveMessage(std::string* message, const Timeout& timeout) override;
  // True when the next entry of this client is an event, or the response or
  // command of an id already sent.
  bool HasPendingMessage() override;

 private:
  // The next WebSocket entry of this client, dropping the entries of other
  // clients and, unless `include_requests`, its own commands.
  std::unique_ptr<LogEntry> NextOwnEntry(bool include_requests);

  bool connected_ = false;
  int last_sent_id_ = 0;
  DevToolsLogReader log_reader_;
  std::string id_;
};

#endif  // VELMORADRIVER_LOG_REPLAY_LOG_REPLAY_SOCKET_H_
