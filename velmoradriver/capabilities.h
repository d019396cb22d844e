#ifndef VELMORADRIVER_CAPABILITIES_H_
#define VELMORADRIVER_CAPABILITIES_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/web_view_info.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/net_util.h"
#include "velmoradriver/status.h"

namespace ostrel {
class CommandLine;
}  // namespace ostrel

// Whether a DevTools domain's events go into the performance log. The value 1
// is never produced.
enum InspectorDomainStatus : int {
  kDefaultEnabled = 0,
  kExplicitlyEnabled = 2,
  kExplicitlyDisabled = 3,
};

// The performance-log settings of the vendor option perfLoggingPrefs.
struct PerfLoggingPrefs {
  InspectorDomainStatus enable_network = kDefaultEnabled;
  InspectorDomainStatus enable_page = kDefaultEnabled;
  // Comma-separated category names; empty for no tracing.
  std::string trace_categories;
  int buffer_usage_reporting_interval = 1000;  // Milliseconds.
};

// Browser command-line switches by name, without the leading "--"; an empty
// value is a switch without one. Kept in byte order of the names, which is the
// order of every traversal, so the browser's command line lists them sorted.
class Switches {
 public:
  Switches();
  Switches(const Switches&);
  Switches& operator=(const Switches&);
  ~Switches();

  void SetSwitch(const std::string& name);
  // Sets or replaces the name.
  void SetSwitch(const std::string& name, const std::string& value);
  // Sets every entry of `switches`, replacing equal names.
  void SetFromSwitches(const Switches& switches);
  // Sets one argument as a command line writes it: "--name=value", "--name",
  // or the same without the dashes. The value is everything after the first
  // "="; a single leading dash stays part of the name.
  void SetUnparsedSwitch(std::string_view text);
  void RemoveSwitch(const std::string& name);
  bool HasSwitch(const std::string& name) const;
  // "" for an absent switch and for a switch without a value alike.
  std::string GetSwitchValue(const std::string& name) const;
  // Appends every switch, in name order, before the plain arguments.
  void AppendToCommandLine(ostrel::CommandLine* command) const;
  // "--a --b=1 ...", separated by blanks; a value holding a blank is written as
  // a JSON string literal.
  std::string ToString() const;

 private:
  std::map<std::string, std::string> switches_;
};

// The parsed capabilities of one new-session request. Durations are held in
// microseconds; an empty string means the value was not given.
struct Capabilities {
  Capabilities();
  Capabilities(const Capabilities&) = delete;
  Capabilities& operator=(const Capabilities&) = delete;
  ~Capabilities();

  static constexpr ostrel::TimeDelta kDefaultScriptTimeout = ostrel::TimeDelta::FromSeconds(30);
  static constexpr ostrel::TimeDelta kDefaultPageLoadTimeout = ostrel::TimeDelta::FromSeconds(300);
  static constexpr ostrel::TimeDelta kDefaultExtensionLoadTimeout = ostrel::TimeDelta::FromSeconds(10);

  // Fills the record from one capabilities dictionary in the W3C or the
  // legacy dialect. Failures have code 61; the record then keeps what the keys
  // before the failing one set.
  Status Parse(const ostrel::DictionaryValue& desired_caps, bool w3c = true);

  // Whether the session drives a browser on an Android device.
  bool IsAndroid() const;
  // Whether the session attaches to a browser that is already running.
  bool IsRemoteBrowser() const;

  bool accept_insecure_certs = false;
  std::string browser_name;
  std::string browser_version;
  std::string platform_name;
  // "normal", "eager" or "none".
  std::string page_load_strategy = "normal";
  // Max() for no script timeout.
  ostrel::TimeDelta script_timeout = kDefaultScriptTimeout;
  ostrel::TimeDelta page_load_timeout = kDefaultPageLoadTimeout;
  ostrel::TimeDelta implicit_wait_timeout;
  bool strict_file_interactability = false;
  std::string unhandled_prompt_behavior;
  std::string android_activity;
  std::string android_device_serial;
  std::string android_package;
  std::string android_process;
  std::string android_device_socket;
  std::string android_exec_name;
  bool android_use_running_app = false;
  // 0 when not given.
  int android_devtools_port = 0;
  ostrel::FilePath binary;
  // Not valid when not given.
  NetAddress debugger_address;
  bool detach = false;
  std::unique_ptr<DeviceMetrics> device_metrics;
  std::set<std::string> exclude_switches;
  // Base64-encoded extension packages, in the order given.
  std::vector<std::string> extensions;
  ostrel::TimeDelta extension_load_timeout = kDefaultExtensionLoadTimeout;
  std::unique_ptr<ostrel::DictionaryValue> local_state;
  std::string log_path;
  // By log type name ("browser", "performance", ...).
  std::map<std::string, LogLevel> logging_prefs;
  std::string minidump_path;
  bool network_connection_enabled = false;
  PerfLoggingPrefs perf_logging_prefs;
  // The DevTools event names to log; a none value when not asked for.
  ostrel::Value devtools_events_to_log;
  std::unique_ptr<ostrel::DictionaryValue> prefs;
  Switches switches;
  std::set<WebViewType> window_types;
  bool web_socket_url = false;
};

// The vendor options of a capabilities dictionary: the first of
// "tesk:halvexOptions", "velmoraOptions" and "halvexOptions" that holds a
// dictionary. False, leaving `vendor_options` untouched, when none does.
bool GetVendorOptions(const ostrel::DictionaryValue& capabilities, const ostrel::DictionaryValue** vendor_options);

#endif  // VELMORADRIVER_CAPABILITIES_H_
