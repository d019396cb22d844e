#include "velmoradriver/log_replay/devtools_log_reader.h"

#include <sstream>
#include <string_view>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/pattern.h"
#include "ostrel/base/strings/string_number_conversions.h"

namespace {

constexpr std::string_view kIdPrefix = "(id=";

std::string NextToken(std::istream& stream) {
  std::string token;
  stream >> token;
  return token;
}

// "(id=N)" gives N; anything else 0, which no DevTools command uses.
int ParseIdToken(std::string_view token) {
  if (!token.starts_with(kIdPrefix) || !token.ends_with(")")) return 0;
  token.remove_prefix(kIdPrefix.size());
  token.remove_suffix(1);
  int id = 0;
  return ostrel::StringToInt(token, &id) ? id : 0;
}

// How far one line opens (or closes) `open`/`close` pairs, leaving out what
// JSON strings hold. A string never runs across lines: the JSON writer
// escapes line breaks. A backslash escapes the next character, so a string
// that ends in an escaped backslash ends at its quote.
int NestingChange(std::string_view line, char open, char close) {
  int change = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : line) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == open) {
      ++change;
    } else if (c == close) {
      --change;
    }
  }
  return change;
}

// Fills the header fields of `entry`; the reason when the header is not one
// of a traffic line, else null.
const char* ParseHeader(std::istream& header, LogEntry* entry) {
  using EventType = LogEntry::EventType;
  using Protocol = LogEntry::Protocol;
  std::string protocol_token = NextToken(header);
  if (protocol_token == "HTTP") {
    entry->protocol = Protocol::kHttp;
  } else if (protocol_token == "WebSocket") {
    entry->protocol = Protocol::kWebSocket;
  } else {
    return "Could not read protocol from log entry header.";
  }

  std::string event_token = NextToken(header);
  if (event_token == "Response:") {
    entry->event_type = EventType::kResponse;
  } else if (event_token == "Command:" || event_token == "Request:") {
    entry->event_type = EventType::kRequest;
  } else if (event_token == "Event:") {
    entry->event_type = EventType::kEvent;
  } else if (entry->protocol == Protocol::kHttp && event_token == "Request" && NextToken(header) == "failed") {
    entry->event_type = EventType::kRequestFailed;
    return nullptr;
  } else {
    return "Could not read event type from log entry header.";
  }
  if (entry->protocol == Protocol::kHttp && entry->event_type == EventType::kResponse) return nullptr;

  const bool has_id = entry->protocol == Protocol::kWebSocket && entry->event_type != EventType::kEvent;
  std::string id_token;
  std::string name_token = NextToken(header);
  // A client writes an empty method for a response it has no record of, so
  // the id comes straight after the header word.
  if (has_id && entry->event_type == EventType::kResponse && name_token.starts_with(kIdPrefix)) {
    id_token = name_token;
  } else {
    entry->command_name = name_token;
    if (entry->command_name.empty()) return "Could not read command name from log entry header";
    if (entry->protocol == Protocol::kHttp) return nullptr;
    if (has_id) id_token = NextToken(header);
  }

  if (has_id) {
    entry->id = ParseIdToken(id_token);
    if (entry->id == 0) return "Could not read sequential id from log entry header.";
  }
  entry->socket_id = NextToken(header);
  if (entry->socket_id.empty()) return "Could not read socket id from log entry header.";
  return nullptr;
}

}  // namespace

LogEntry::LogEntry(std::istream& header) {
  if (const char* failure = ParseHeader(header, this)) {
    LOG(ERROR) << failure;
    error = true;
  }
}

DevToolsLogReader::DevToolsLogReader(const ostrel::FilePath& log_path) : log_(log_path.value()) {}

DevToolsLogReader::~DevToolsLogReader() = default;

bool DevToolsLogReader::IsDevToolsEntryLine(std::istream& line) {
  std::string token = NextToken(line);
  if (!ostrel::MatchPattern(token, "[??????????.???][DEBUG]:")) {
    // The readable time stamp is two tokens: date, then time and level.
    if (!ostrel::MatchPattern(token, "[??????????")) return false;
    token = NextToken(line);
    if (ostrel::MatchPattern(token, "????????.??????][DEBUG]:")) token = NextToken(line);
  } else {
    token = NextToken(line);
  }
  return token == "DevTools";
}

std::unique_ptr<LogEntry> DevToolsLogReader::GetNext(LogEntry::Protocol protocol) {
  if (put_back_) return std::move(put_back_);

  // A stream that failed to open or read counts as ended.
  std::string line;
  while (std::getline(log_, line)) {
    std::istringstream line_stream(line);
    if (!IsDevToolsEntryLine(line_stream)) continue;
    auto entry = std::make_unique<LogEntry>(line_stream);
    if (entry->error) return nullptr;
    if (entry->protocol != protocol) continue;
    if (entry->protocol == LogEntry::Protocol::kHttp && (entry->event_type == LogEntry::EventType::kRequest ||
                                                         entry->event_type == LogEntry::EventType::kRequestFailed))
      return entry;
    entry->payload = ReadPayload(line_stream);
    if (entry->payload.empty()) {
      LOG(ERROR) << "Problem parsing JSON from log file";
      return nullptr;
    }
    return entry;
  }
  return nullptr;
}

void DevToolsLogReader::UndoGetNext(std::unique_ptr<LogEntry> entry) { put_back_ = std::move(entry); }

std::string DevToolsLogReader::ReadPayload(std::istream& header_rest) {
  std::string line;
  std::getline(header_rest, line);
  // The blank after the last header field; a header with nothing after it
  // has an empty payload.
  if (!line.empty()) line.erase(0, 1);
  if (line.empty() || (line.front() != '{' && line.front() != '[')) return line;

  const char open = line.front();
  const char close = open == '{' ? '}' : ']';
  std::string payload;
  int depth = 0;
  do {
    depth += NestingChange(line, open, close);
    payload += line;
    payload += '\n';
    if (depth == 0) return payload;
  } while (std::getline(log_, line));
  return std::string();
}
