/*
 * Filters DevTools events by method name and writes the matches to a log as JSON. The wanted names
 * stay a raw value until OnConnected turns them into a set, which OnEvent then consults, so an
 * event that comes before OnConnected is dropped.
 */
#include "velmoradriver/halvex/devtools_events_logger.h"

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/logging.h"

DevToolsEventsLogger::DevToolsEventsLogger(Log* log, const ostrel::Value& event_names)
    : log_(log), event_names_preference_(event_names.Clone()) {}

DevToolsEventsLogger::~DevToolsEventsLogger() = default;

Status DevToolsEventsLogger::OnConnected(DevToolsClient* /*client*/) {
  const ostrel::ListValue* names = event_names_preference_->GetIfList();
  if (!names) {
    return Status(kOk);
  }
  for (const ostrel::Value& name : *names) {
    // Entries that are not strings are skipped without an error. A second connection inserts the
    // same names again, which the set absorbs.
    if (name.is_string()) {
      event_names_.insert(name.GetString());
    }
  }
  return Status(kOk);
}

Status DevToolsEventsLogger::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                                     const ostrel::DictionaryValue& params) {
  if (!event_names_.contains(method)) {
    return Status(kOk);
  }
  ostrel::DictionaryValue entry;
  entry.SetString("method", method);
  entry.Set("params", params.DeepCopy());
  std::string message;
  ostrel::JsonWriter::Write(entry, &message);
  log_->AddEntry(LogLevel::kInfo, message);
  return Status(kOk);
}
