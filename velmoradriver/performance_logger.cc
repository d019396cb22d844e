/*
 * Turns DevTools events into JSON entries of the performance log, and stops and restarts the
 * browser's trace to get its data out. OnConnected and OnEvent both branch on the client's id: the
 * browser-wide client carries the trace, other clients carry Network and Page events. The tracing_
 * flag ties the trace steps together: BeginTracing sets it, the "Tracing.tracingComplete" event
 * clears it, and DrainTraceBuffer waits for that change. The wait works because events handled
 * during it come back in through OnEvent.
 */
#include "velmoradriver/performance_logger.h"

#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// The id of the browser-wide DevTools client.
constexpr char kBrowserClientId[] = "browser";

// Bounds the wait for the end of a trace. When it runs out, the command that caused the drain gets
// the error and tracing_ stays true, so a later draining command sends "Tracing.end" again.
constexpr ostrel::TimeDelta kDrainTimeout = ostrel::TimeDelta::FromSeconds(30);

// At this share the browser starts dropping trace events.
constexpr double kFullBufferShare = 0.99999;

constexpr char kBufferFullMessage[] =
    "Halvex's trace buffer filled while collecting events, so some trace events may have been lost";

// The default counts as on, so a domain is logged unless the preferences turn it off.
bool IsEnabled(InspectorDomainStatus status) { return status == kDefaultEnabled || status == kExplicitlyEnabled; }

}  // namespace

PerformanceLogger::PerformanceLogger(Log* log, const Session* session, const PerfLoggingPrefs& prefs,
                                     bool enable_service_workers)
    : log_(log), session_(session), prefs_(prefs), enable_service_workers_(enable_service_workers) {}

PerformanceLogger::~PerformanceLogger() = default;

bool PerformanceLogger::SubscribesToBrowser() { return true; }

Status PerformanceLogger::OnConnected(DevToolsClient* client) {
  if (client->GetId() == kBrowserClientId) {
    // The client is kept even when no trace is wanted; the pointer is not owned here. With empty
    // categories tracing_ stays false, which makes BeforeCommand do nothing.
    browser_client_ = client;
    if (!prefs_.trace_categories.empty()) {
      return BeginTracing();
    }
    return Status(kOk);
  }
  return EnableEventDomains(client);
}

Status PerformanceLogger::EnableEventDomains(DevToolsClient* client) {
  std::vector<std::string> methods;
  if (IsEnabled(prefs_.enable_network)) {
    methods.push_back("Network.enable");
  }
  // A service worker has no page domain.
  const WebView* owner = client->GetOwner();
  // A client without an owner is treated as a page and gets both domains.
  if (IsEnabled(prefs_.enable_page) && !(owner && owner->IsServiceWorker())) {
    methods.push_back("Page.enable");
  }
  // The first failure ends the loop and is returned, so a failing "Network.enable" means that
  // "Page.enable" is not sent.
  for (const std::string& method : methods) {
    Status status = client->SendCommand(method, ostrel::DictionaryValue());
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

Status PerformanceLogger::OnEvent(DevToolsClient* client, const std::string& method,
                                  const ostrel::DictionaryValue& params) {
  // Checked before the branch on the client's id, because an attach event may arrive on a page's
  // client as well as on the browser's. A missing type is an error even when service workers are
  // not wanted.
  if (method == "Target.attachedToTarget") {
    std::string type;
    if (!params.GetString("targetInfo.type", &type)) {
      return Status(kUnknownError, "missing target type in Target.attachedToTarget event");
    }
    if (enable_service_workers_ && type == "service_worker") {
      Status status = ConnectServiceWorker(params);
      if (status.IsError()) {
        return status;
      }
    }
  }
  if (client->GetId() == kBrowserClientId) {
    return OnBrowserEvent(client, method, params);
  }
  return OnPageEvent(client, method, params);
}

Status PerformanceLogger::ConnectServiceWorker(const ostrel::DictionaryValue& params) {
  std::string target_id;
  // Tested before the browser is looked at, so an event without an ID fails even while the session
  // is still starting.
  if (!params.GetString("targetInfo.targetId", &target_id)) {
    return Status(kUnknownError, "missing target ID in Target.attachedToTarget event");
  }
  // While the session starts its browser there is none to ask yet; the
  // browser picks the worker up when it first lists its targets.
  if (!session_ || !session_->browser) {
    return Status(kOk);
  }
  Browser* browser = session_->browser.get();
  // Refreshes the browser's web views, so that the worker has one.
  std::vector<std::string> web_view_ids;
  // The ids themselves are not used. The lookup below needs the refresh, or a worker that has just
  // attached might not be found.
  Status status = browser->GetWebViewIds(&web_view_ids, session_->w3c);
  if (status.IsError()) {
    return status;
  }
  WebView* web_view = nullptr;
  // The target ID serves as the id of the web view. If no view has it, the error goes back through
  // OnEvent to the sender of the event.
  status = browser->GetWebViewById(target_id, &web_view);
  if (status.IsError()) {
    return status;
  }
  return web_view->ConnectIfNecessary();
}

Status PerformanceLogger::OnPageEvent(DevToolsClient* client, const std::string& method,
                                      const ostrel::DictionaryValue& params) {
  // The prefixes include the dot and are case-sensitive, so "page.lowercase" does not match.
  // Events of other domains are passed over without an error.
  if (ostrel::StartsWith(method, "Network.") || ostrel::StartsWith(method, "Page.")) {
    AddEntry(LogLevel::kInfo, client->GetId(), method, params);
  }
  return Status(kOk);
}

Status PerformanceLogger::OnBrowserEvent(DevToolsClient* client, const std::string& method,
                                         const ostrel::DictionaryValue& params) {
  if (method == "Tracing.tracingComplete") {
    // This ends the wait in DrainTraceBuffer and lets the BeginTracing after it start a new trace.
    tracing_ = false;
  } else if (method == "Tracing.dataCollected") {
    const ostrel::ListValue* events = nullptr;
    if (!params.GetList("value", &events)) {
      return Status(kUnknownError, "received DevTools trace data in unexpected format");
    }
    // A message with three trace events makes three log entries, all under this method name. An
    // element that is not a dictionary stops the loop with an error, but the entries written
    // before it stay in the log.
    for (const ostrel::Value& event : *events) {
      const ostrel::DictionaryValue* event_dict = event.GetIfDict();
      if (!event_dict) {
        return Status(kUnknownError, "trace event must be a dictionary");
      }
      AddEntry(LogLevel::kInfo, client->GetId(), method, *event_dict);
    }
  } else if (method == "Tracing.bufferUsage") {
    double percent_full = 0;
    // A report without the number is ignored. A share of 0.5 passes silently, while 1 is logged as
    // a warning whose params hold the error text instead of the reported number.
    if (params.GetDouble("percentFull", &percent_full) && percent_full >= kFullBufferShare) {
      ostrel::DictionaryValue error;
      error.SetString("error", kBufferFullMessage);
      AddEntry(LogLevel::kWarning, kBrowserClientId, method, error);
      LOG(WARNING) << kBufferFullMessage;
    }
  }
  return Status(kOk);
}

Status PerformanceLogger::BeforeCommand(const std::string& command_name) {
  if (!tracing_) {
    return Status(kOk);
  }
  // A client that read the log until it came back empty gets the trace
  // gathered so far with its next read.
  const bool reads_emptied_log = ostrel::EqualsCaseInsensitiveASCII(command_name, "GetLog") && log_->Emptied();
  // Command names are compared without regard to case, so "getlog" and "nAvIgAtE" count too.
  // Navigate drains whatever the last read found; GetLog does so only after a read that emptied
  // the log.
  if (reads_emptied_log || ostrel::EqualsCaseInsensitiveASCII(command_name, "Navigate")) {
    return DrainTraceBuffer();
  }
  return Status(kOk);
}

Status PerformanceLogger::BeginTracing() {
  if (!browser_client_) {
    return Status(kUnknownError, "tried to start tracing, but connection to browser was not yet established");
  }
  // A reconnecting browser client gets here with its trace still marked as running. That is no
  // error, and no second "Tracing.start" is sent.
  if (tracing_) {
    LOG(WARNING) << "tried to start tracing, but a trace was already started";
    return Status(kOk);
  }
  ostrel::ListValue categories;
  // Blanks around the names and empty pieces are dropped: " a, ,b " gives "a" and "b".
  for (const std::string& category :
       ostrel::SplitString(prefs_.trace_categories, ",", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY)) {
    categories.AppendString(category);
  }
  ostrel::DictionaryValue params;
  // The dots in the keys make nested dictionaries, so both settings end up inside one
  // "traceConfig" object.
  params.Set("traceConfig.includedCategories", std::move(categories));
  params.SetString("traceConfig.recordingMode", "recordAsMuchAsPossible");
  params.SetInteger("bufferUsageReportingInterval", prefs_.buffer_usage_reporting_interval);
  Status status = browser_client_->SendCommand("Tracing.start", params);
  if (status.IsError()) {
    LOG(ERROR) << "error when starting trace: " << status.message();
    return status;
  }
  // Set only after the browser accepted the command. After a failed start the flag stays false and
  // BeforeCommand does not try to drain a trace that is not running.
  tracing_ = true;
  return Status(kOk);
}

// Ends the trace, handles events until its data has been logged, then starts the next one. It
// needs a connected browser client and a running trace, and it blocks the calling command
// meanwhile.
Status PerformanceLogger::DrainTraceBuffer() {
  if (!browser_client_) {
    return Status(kUnknownError, "tried to collect trace events, but connection to browser was not yet established");
  }
  if (!tracing_) {
    return Status(kUnknownError, "tried to collect trace events, but tracing was not started");
  }
  Status status = browser_client_->SendCommand("Tracing.end", ostrel::DictionaryValue());
  // tracing_ is still true on this path, so the next draining command tries again.
  if (status.IsError()) {
    LOG(ERROR) << "error when stopping trace: " << status.message();
    return status;
  }
  // The trace data arrives in events; "Tracing.tracingComplete" ends them.
  status = browser_client_->HandleEventsUntil(
      [this](bool* is_condition_met) {
        *is_condition_met = !tracing_;
        return Status(kOk);
      },
      Timeout(kDrainTimeout));
  if (status.IsError()) {
    return status;
  }
  // BeginTracing needs tracing_ to be false, which the met condition guarantees; otherwise it
  // would just warn and return.
  return BeginTracing();
}

// Writes one entry as JSON text of the form {"message":{"method":...,"params":...},"webview":...}.
// The params are copied because the caller keeps its own and the entry needs a value it can own.
void PerformanceLogger::AddEntry(LogLevel level, const std::string& webview, const std::string& method,
                                 const ostrel::DictionaryValue& params) {
  ostrel::DictionaryValue entry;
  entry.SetString("webview", webview);
  entry.SetString("message.method", method);
  entry.Set("message.params", params.DeepCopy());
  std::string message;
  ostrel::JsonWriter::Write(entry, &message);
  log_->AddEntry(level, message);
}
