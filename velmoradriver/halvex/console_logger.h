#ifndef VELMORADRIVER_HALVEX_CONSOLE_LOGGER_H_
#define VELMORADRIVER_HALVEX_CONSOLE_LOGGER_H_

#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class Log;

// Turns a page's console messages, log entries and uncaught exceptions into
// entries of the session's "browser" log. The browser instance adds it to the
// client of every web view.
class ConsoleLogger : public DevToolsEventListener {
 public:
  // `log` must outlive the logger.
  explicit ConsoleLogger(Log* log);
  ConsoleLogger(const ConsoleLogger&) = delete;
  ConsoleLogger& operator=(const ConsoleLogger&) = delete;
  ~ConsoleLogger() override;

  // Enables the Log and Runtime domains of the page.
  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  Status OnLogEntryAdded(const ostrel::DictionaryValue& params);
  Status OnRuntimeConsoleApiCalled(const ostrel::DictionaryValue& params);
  Status OnRuntimeExceptionThrown(const ostrel::DictionaryValue& params);

  Log* log_;
};

#endif  // VELMORADRIVER_HALVEX_CONSOLE_LOGGER_H_
