#ifndef VELMORADRIVER_PERFORMANCE_LOGGER_H_
#define VELMORADRIVER_PERFORMANCE_LOGGER_H_

#include <string>

#include "velmoradriver/capabilities.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class Log;
class Session;

// Fills the session's "performance" log with the "Network." and "Page." events
// of the browser's pages and, when trace categories are set, with the
// browser's trace events. Tracing runs on the browser-wide client; its buffer
// is written out before Navigate and before a GetLog that follows a read which
// emptied the log.
class PerformanceLogger : public DevToolsEventListener, public CommandListener {
 public:
  // `log` and `session` must outlive the logger; the session's browser may be
  // set later. With `enable_service_workers`, a service worker that attaches
  // is connected at once so that its events are logged too.
  PerformanceLogger(Log* log, const Session* session, const PerfLoggingPrefs& prefs, bool enable_service_workers);
  PerformanceLogger(const PerformanceLogger&) = delete;
  PerformanceLogger& operator=(const PerformanceLogger&) = delete;
  ~PerformanceLogger() override;

  // DevToolsEventListener:
  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;
  bool SubscribesToBrowser() override;

  // CommandListener:
  Status BeforeCommand(const std::string& command_name) override;

 private:
  Status EnableEventDomains(DevToolsClient* client);
  Status ConnectServiceWorker(const ostrel::DictionaryValue& params);
  Status OnPageEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params);
  Status OnBrowserEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params);
  Status BeginTracing();
  Status DrainTraceBuffer();
  void AddEntry(LogLevel level, const std::string& webview, const std::string& method,
                const ostrel::DictionaryValue& params);

  Log* log_;
  const Session* session_;
  const PerfLoggingPrefs prefs_;
  DevToolsClient* browser_client_ = nullptr;
  bool tracing_ = false;
  const bool enable_service_workers_;
};

#endif  // VELMORADRIVER_PERFORMANCE_LOGGER_H_
