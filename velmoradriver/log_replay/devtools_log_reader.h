#ifndef VELMORADRIVER_LOG_REPLAY_DEVTOOLS_LOG_READER_H_
#define VELMORADRIVER_LOG_REPLAY_DEVTOOLS_LOG_READER_H_

#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include "ostrel/base/files/file_path.h"

// One DevTools traffic line of a driver log, with its payload.
struct LogEntry {
  enum class EventType {
    kRequest = 0,
    kResponse = 1,
    kEvent = 2,
    // "DevTools HTTP Request failed": the recorded fetch of the request before
    // it got no usable answer.
    kRequestFailed = 3,
  };
  enum class Protocol { kHttp = 0, kWebSocket = 1 };

  // Parses the header fields from the rest of a traffic line, the part after
  // "DevTools". On failure sets `error` and logs why.
  explicit LogEntry(std::istream& header);

  EventType event_type = EventType::kRequest;
  Protocol protocol = Protocol::kHttp;
  // The DevTools method (WebSocket) or the URL (HTTP request); empty for an
  // HTTP response, and for a WebSocket response whose command the client
  // had no record of.
  std::string command_name;
  std::string payload;
  // Command id of a WebSocket request or response.
  int id = 0;
  // Id of the DevTools client that wrote the line.
  std::string socket_id;
  bool error = false;
};

// Reads the DevTools traffic of a driver log forward, one entry at a time,
// with room to put one entry back.
class DevToolsLogReader {
 public:
  explicit DevToolsLogReader(const ostrel::FilePath& log_path);
  DevToolsLogReader(const DevToolsLogReader&) = delete;
  DevToolsLogReader& operator=(const DevToolsLogReader&) = delete;
  ~DevToolsLogReader();

  // The next entry of `protocol` (a put-back entry whatever its protocol), or
  // null at the end of the log, after a malformed header or an unreadable
  // payload; a later call goes on after the offending line.
  std::unique_ptr<LogEntry> GetNext(LogEntry::Protocol protocol);
  // Makes `entry` the result of the next GetNext.
  void UndoGetNext(std::unique_ptr<LogEntry> entry);

  // Whether a line, read from its start, is a DEBUG "DevTools" traffic line
  // in either time-stamp form; on true the stream is left after "DevTools".
  static bool IsDevToolsEntryLine(std::istream& line);

 private:
  // The payload that begins on the rest of the header line, read on over the
  // following lines while a JSON object or list stays open. Empty when the
  // log ends first.
  std::string ReadPayload(std::istream& header_rest);

  std::ifstream log_;
  std::unique_ptr<LogEntry> put_back_;
};

#endif  // VELMORADRIVER_LOG_REPLAY_DEVTOOLS_LOG_READER_H_
