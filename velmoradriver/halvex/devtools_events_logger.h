#ifndef VELMORADRIVER_HALVEX_DEVTOOLS_EVENTS_LOGGER_H_
#define VELMORADRIVER_HALVEX_DEVTOOLS_EVENTS_LOGGER_H_

#include <memory>
#include <string>
#include <unordered_set>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

namespace ostrel {
class Value;
}  // namespace ostrel

class Log;

// Writes each DevTools event whose method the client asked for (the vendor
// option devToolsEventsToLog) into the session's "devtools" log.
class DevToolsEventsLogger : public DevToolsEventListener {
 public:
  // `log` must outlive the logger; `event_names` is copied. A value that is
  // not a list names no events.
  DevToolsEventsLogger(Log* log, const ostrel::Value& event_names);
  DevToolsEventsLogger(const DevToolsEventsLogger&) = delete;
  DevToolsEventsLogger& operator=(const DevToolsEventsLogger&) = delete;
  ~DevToolsEventsLogger() override;

  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  Log* log_;
  const std::unique_ptr<ostrel::Value> event_names_preference_;
  std::unordered_set<std::string> event_names_;
};

#endif  // VELMORADRIVER_HALVEX_DEVTOOLS_EVENTS_LOGGER_H_
