/*
 * Turns the logging preferences into session logs and the listeners that write to them. One pass
 * over the preferences collects everything in local vectors, and the browser log is added after it
 * because its level is known only then. Listeners are given plain pointers to logs, and the
 * command listener proxy one to its logger, so the caller must keep the pointed-to objects alive
 * while the listeners are in use.
 */
#include "velmoradriver/create_logs.h"

#include <string>
#include <utility>

#include "ostrel/base/logging.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/command_listener_proxy.h"
#include "velmoradriver/halvex/console_logger.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_events_logger.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/performance_logger.h"

Status CreateLogs(const Capabilities& capabilities, const Session* session,
                  std::vector<std::unique_ptr<SessionLog>>* logs,
                  std::vector<std::unique_ptr<DevToolsEventListener>>* devtools_event_listeners,
                  std::vector<std::unique_ptr<CommandListener>>* command_listeners) {
  std::vector<std::unique_ptr<SessionLog>> new_logs;
  std::vector<std::unique_ptr<DevToolsEventListener>> new_listeners;
  std::vector<std::unique_ptr<CommandListener>> new_command_listeners;
  // Stands when the preferences have no "browser" entry.
  LogLevel browser_log_level = LogLevel::kWarning;
  for (const auto& [type, level] : capabilities.logging_prefs) {
    if (type == "performance") {
      if (level != LogLevel::kOff) {
        // The preference level only switches this log on or off: INFO still gives a log made with
        // ALL.
        auto log = std::make_unique<SessionLog>(type, LogLevel::kAll);
        auto logger =
            std::make_unique<PerformanceLogger>(log.get(), session, capabilities.perf_logging_prefs,
                                                capabilities.window_types.contains(WebViewType::kServiceWorker));
        // The browser owns the logger; the session runs it through the proxy.
        new_command_listeners.push_back(std::make_unique<CommandListenerProxy>(logger.get()));
        // The proxy needed logger.get() before this move; moving the unique_ptr leaves the logger
        // at the same address.
        new_listeners.push_back(std::move(logger));
        new_logs.push_back(std::move(log));
      }
    } else if (type == "devtools") {
      // Made whatever the level: the events to log are named separately.
      auto log = std::make_unique<SessionLog>(type, LogLevel::kAll);
      new_listeners.push_back(std::make_unique<DevToolsEventsLogger>(log.get(), capabilities.devtools_events_to_log));
      new_logs.push_back(std::move(log));
    } else if (type == "browser") {
      browser_log_level = level;
    } else if (type != "driver") {  // The new-session handler makes the driver log.
      LOG(WARNING) << "Ignoring unrecognized log type: " << type;
    }
  }

  // OFF drops the ConsoleLogger but keeps the log, so the result ends with a browser log whatever
  // the preferences.
  auto browser_log = std::make_unique<SessionLog>("browser", browser_log_level);
  if (browser_log_level != LogLevel::kOff) {
    new_listeners.push_back(std::make_unique<ConsoleLogger>(browser_log.get()));
  }
  new_logs.push_back(std::move(browser_log));

  *logs = std::move(new_logs);
  *devtools_event_listeners = std::move(new_listeners);
  *command_listeners = std::move(new_command_listeners);
  return Status(kOk);
}
