#ifndef VELMORADRIVER_CAPABILITIES_H_
#define VELMORADRIVER_CAPABILITIES_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/web_view_info.h"
#include "velmoradriver/logging.h"

// Whether a DevTools domain's events go into the performance log.
enum InspectorDomainStatus : int {
  kDefaultEnabled = 0,
  kExplicitlyEnabled = 2,
  kExplicitlyDisabled = 3,
};

// The performance-log settings of the vendor option perfLoggingPrefs.
struct PerfLoggingPrefs {
  InspectorDomainStatus network = kDefaultEnabled;
  InspectorDomainStatus page = kDefaultEnabled;
  // Comma-separated category names; empty for no tracing.
  std::string trace_categories;
  int buffer_usage_reporting_interval = 1000;  // Milliseconds.
};

// The parsed capabilities of a session; lives only while the new-session
// handler runs.
struct Capabilities {
  // By log type name ("browser", "performance", ...).
  std::map<std::string, LogLevel> logging_prefs;
  PerfLoggingPrefs perf_logging_prefs;
  // The list of DevTools event names to log; a none value when not asked for.
  std::unique_ptr<ostrel::Value> devtools_events_logging_prefs = std::make_unique<ostrel::Value>();
  std::set<WebViewType> window_types;
};

#endif  // VELMORADRIVER_CAPABILITIES_H_
