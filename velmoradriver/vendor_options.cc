/*
 * Turns the vendor options dictionary of a request into fields of Capabilities. ParseVendorOptions
 * picks one of three browser kinds from the keys present, MakeOptionTable builds the table of
 * parsers for that kind, and ParseEntries receives both along with an error builder for
 * unrecognized keys. The parsers write into the same Capabilities object and report a value of the
 * wrong shape through InvalidCapability. Some build their result in a local and store it at the
 * end, while those for switches and extensions store item by item, so an error can leave earlier
 * items behind.
 */
#include "velmoradriver/vendor_options.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_util.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/capability_parsers.h"
#include "velmoradriver/halvex/mobile_device.h"

namespace {

using Parser = ValueParser<Capabilities>;

constexpr char kBrowserShortName[] = "velmora";

// The option name is captured by value because the returned parser outlives this call: it sits in
// the table until the options are parsed. The value is not looked at, so any type is accepted.
Parser IgnoreDeprecatedOption(const std::string& option) {
  return [option](const ostrel::Value&, Capabilities*) {
    LOG(WARNING) << "Deprecated " << kBrowserShortName << " option is ignored: " << option;
    return Status(kOk);
  };
}

Status ParseLogPath(const ostrel::Value& value, Capabilities* capabilities) {
  return ParseAnyString(value, &capabilities->log_path);
}

Status ParsePerfLoggingPrefs(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("must be a dictionary");
  const ParserTable<PerfLoggingPrefs> table = {
      {"bufferUsageReportingInterval", Into(&PerfLoggingPrefs::buffer_usage_reporting_interval, ParsePositiveInteger)},
      {"enableNetwork", Into(&PerfLoggingPrefs::enable_network, ParseInspectorDomainStatus)},
      {"enablePage", Into(&PerfLoggingPrefs::enable_page, ParseInspectorDomainStatus)},
      {"traceCategories", Into(&PerfLoggingPrefs::trace_categories, ParseString)},
  };
  // A misspelled key such as "enableNetwrk" is an error that names the key, so it does not pass as
  // a setting left at its default.
  return ParseEntries<PerfLoggingPrefs>(
      value.GetDict(), table, /*skip_nulls=*/false, "cannot parse ",
      [](const std::string& key) { return InvalidCapability("unrecognized performance logging option: " + key); },
      &capabilities->perf_logging_prefs);
}

// Only the shape is checked, and the list is cloned so that capabilities holds its own copy,
// independent of the request.
Status ParseDevToolsEventsLoggingPrefs(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_list()) return InvalidCapability("must be a list");
  if (value.GetList().empty()) return InvalidCapability("list must contain values");
  // The names are the logger's to judge.
  capabilities->devtools_events_to_log = value.Clone();
  return Status(kOk);
}

Status ParseWindowTypes(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_list()) return InvalidCapability("must be a list");
  // Collected in a local so that a bad name halfway through leaves the window_types in
  // capabilities untouched. Duplicates collapse, and the result replaces the previous set instead
  // of adding to it, so an empty list leaves an empty set.
  std::set<WebViewType> window_types;
  for (const ostrel::Value& item : value.GetList()) {
    if (!item.is_string()) return InvalidCapability("each window type must be a string");
    WebViewType type;
    Status status = ParseWebViewType(item.GetString(), &type);
    if (status.IsError()) return status;
    window_types.insert(type);
  }
  capabilities->window_types = std::move(window_types);
  return Status(kOk);
}

Status ParseSwitches(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_list()) return InvalidCapability("must be a list");
  for (const ostrel::Value& item : value.GetList()) {
    if (!item.is_string()) return InvalidCapability("each argument must be a string");
    const std::string_view argument = ostrel::TrimWhitespaceASCII(item.GetString(), ostrel::TRIM_ALL);
    // Neither a blank item nor a bare "--" names a switch. The test runs on the trimmed text, so "
    // -- " is refused as well.
    if (argument.empty() || argument == "--") return InvalidCapability("argument is empty");
    // Takes effect at once: when a later item is refused, the switches before it stay set.
    capabilities->switches.SetUnparsedSwitch(argument);
  }
  return Status(kOk);
}

Status ParseExcludeSwitches(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_list()) return InvalidCapability("must be a list");
  for (const ostrel::Value& item : value.GetList()) {
    if (!item.is_string()) return InvalidCapability("each switch to be removed must be a string");
    std::string_view name = item.GetString();
    // Names are stored without the dashes, so "--mute-audio" and "mute-audio" give the same entry.
    // One prefix is removed at most, and blanks are kept, unlike in ParseSwitches.
    if (name.starts_with("--")) name.remove_prefix(2);
    capabilities->exclude_switches.emplace(name);
  }
  return Status(kOk);
}

// Reads "host:port", or "[ipv6]:port" with the brackets kept in the host. The
// port is read as its leading digits, as a command line would be.
Status ParseNetAddress(const ostrel::Value& value, Capabilities* capabilities) {
  const Status malformed = InvalidCapability("must be 'host:port'");
  if (!value.is_string()) return malformed;
  const std::string_view text = value.GetString();
  std::string host;
  std::string_view port_text;
  // A leading bracket marks an IPv6 host, whose own colons would confuse the search for the port,
  // so that search starts after the closing bracket. "[::1]:9222" splits into the host "[::1]" and
  // the rest ":9222".
  if (text.starts_with('[')) {
    const size_t bracket = text.find(']');
    if (bracket == std::string_view::npos) return InvalidCapability("ipv6 address must be terminated with ']'");
    host = std::string(text.substr(0, bracket + 1));
    // Only blanks may stand between the bracket and the port's ":".
    const std::string_view rest = text.substr(bracket + 1);
    // Taking the last colon puts any earlier one into the part that must be blank. In "[::1]:1:2"
    // the rest is ":1:2", the part before its last colon is ":1", and the address is malformed.
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos ||
        !ostrel::TrimWhitespaceASCII(rest.substr(0, colon), ostrel::TRIM_ALL).empty()) {
      return malformed;
    }
    port_text = ostrel::TrimWhitespaceASCII(rest.substr(colon + 1), ostrel::TRIM_ALL);
    // "[::1]:" is malformed here, while "localhost:" passes through the other branch and fails
    // below with the port at 0.
    if (port_text.empty()) return malformed;
  } else {
    const size_t colon = text.find(':');
    // Exactly one colon is allowed without brackets, which also turns away a bare IPv6 address
    // such as "::1".
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return malformed;
    host = std::string(ostrel::TrimWhitespaceASCII(text.substr(0, colon), ostrel::TRIM_ALL));
    port_text = ostrel::TrimWhitespaceASCII(text.substr(colon + 1), ostrel::TRIM_ALL);
  }
  // The result of StringToInt is not checked; the value it leaves in port is judged by the two
  // range checks instead. "9222abc" gives 9222, "abc" gives 0 and "-1" gives -1, the last two
  // failing the first check, and a saturated value fails the second.
  int port = 0;
  // The leading digits count even when the text goes on; too many saturate.
  ostrel::StringToInt(port_text, &port);
  if (port <= 0) return InvalidCapability("port must be > 0");
  // A larger port would leave the address invalid, and the session would
  // launch a browser of its own instead of attaching.
  if (port > kMaxPortNumber) {
    return InvalidCapability("port must be less than or equal to " + ostrel::NumberToString(kMaxPortNumber));
  }
  capabilities->debugger_address = NetAddress(host, port);
  return Status(kOk);
}

Status ParseExtensions(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_list()) return InvalidCapability("must be a list");
  for (const ostrel::Value& item : value.GetList()) {
    if (!item.is_string()) return InvalidCapability("each extension must be a base64 encoded string");
    // Stored still encoded and in list order; whether the text is valid base64 is not checked
    // here.
    capabilities->extensions.push_back(item.GetString());
  }
  return Status(kOk);
}

// Handles the form that names a known device. The name supplies both the metrics and the user
// agent, so a further key beside it is an error, not an override. The caller has already found
// "deviceName", so a size of 1 means it is the only key.
Status ParseDeviceName(const ostrel::DictionaryValue& mobile_emulation, Capabilities* capabilities) {
  if (mobile_emulation.size() != 1) return InvalidCapability("'deviceName' must be used alone");
  std::string device_name;
  if (!mobile_emulation.GetStringWithoutPathExpansion("deviceName", &device_name)) {
    return InvalidCapability("'deviceName' must be a string");
  }
  MobileDevice device;
  Status status = FindMobileDevice(device_name, &device);
  // The lookup's own status is attached as the cause, while the code the client sees becomes
  // kInvalidArgument.
  if (status.IsError()) return Status(kInvalidArgument, "'" + device_name + "' must be a valid device", status);
  capabilities->device_metrics = std::move(device.device_metrics);
  // A device without a user agent leaves the switch as it is instead of setting it to an empty
  // string.
  if (!device.user_agent.empty()) capabilities->switches.SetSwitch("user-agent", device.user_agent);
  return Status(kOk);
}

Status ParseDeviceMetrics(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("'deviceMetrics' must be a dictionary");
  const ostrel::DictionaryValue& metrics = value.GetDict();
  // These values stand for absent keys. {"width": 360} yields a width of 360, a height and pixel
  // ratio of 0, and touch and mobile both true.
  int width = 0;
  int height = 0;
  double pixel_ratio = 0;
  bool touch = true;
  bool mobile = true;
  // Whole numbers only, not doubles that happen to be integral.
  const auto read_integer = [&metrics](const char* key, int* out) {
    const ostrel::Value* item = metrics.FindKey(key);
    if (!item) return Status(kOk);
    if (!item->is_int()) return InvalidCapability(std::string("'") + key + "' must be an integer");
    *out = item->GetInt();
    return Status(kOk);
  };
  const auto read_boolean = [&metrics](const char* key, bool* out) {
    const ostrel::Value* item = metrics.FindKey(key);
    if (item && !item->GetAsBoolean(out)) return InvalidCapability(std::string("'") + key + "' must be a boolean");
    return Status(kOk);
  };
  // Each read runs only while status is still OK, so with several bad members the first in this
  // order is reported.
  Status status = read_integer("width", &width);
  if (status.IsOk()) status = read_integer("height", &height);
  if (status.IsOk()) {
    const ostrel::Value* item = metrics.FindKey("pixelRatio");
    if (item && !item->GetAsDouble(&pixel_ratio)) status = InvalidCapability("'pixelRatio' must be a double");
  }
  if (status.IsOk()) status = read_boolean("touch", &touch);
  if (status.IsOk()) status = read_boolean("mobile", &mobile);
  if (status.IsError()) return status;
  // Reached only when all members passed, so a failure leaves the previous device_metrics in
  // place.
  capabilities->device_metrics = std::make_unique<DeviceMetrics>(width, height, pixel_ratio, touch, mobile);
  return Status(kOk);
}

// The two forms exclude each other. With "deviceName" the whole dictionary goes to
// ParseDeviceName; otherwise "deviceMetrics" and "userAgent" are both optional and may be
// combined. An empty dictionary succeeds and changes nothing.
Status ParseMobileEmulation(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("'mobileEmulation' must be a dictionary");
  const ostrel::DictionaryValue& mobile_emulation = value.GetDict();
  if (mobile_emulation.HasKey("deviceName")) return ParseDeviceName(mobile_emulation, capabilities);
  if (const ostrel::Value* metrics = mobile_emulation.FindKey("deviceMetrics")) {
    Status status = ParseDeviceMetrics(*metrics, capabilities);
    if (status.IsError()) return status;
  }
  if (const ostrel::Value* user_agent = mobile_emulation.FindKey("userAgent")) {
    if (!user_agent->is_string()) return InvalidCapability("'userAgent' must be a string");
    capabilities->switches.SetSwitch("user-agent", user_agent->GetString());
  }
  return Status(kOk);
}

// Selects the set of accepted options; ParseVendorOptions derives it from the keys of the request.
enum class BrowserKind { kDesktop, kAndroid, kRemote };

ParserTable<Capabilities> MakeOptionTable(BrowserKind kind) {
  // Holds what all three kinds accept. "args", "binary" and "extensions" start as ignored, so a
  // kind that has no use for them still tolerates them, and the switch below overwrites the
  // entries a kind does use. For kAndroid, "args" is parsed while "binary" and "extensions" stay
  // ignored.
  ParserTable<Capabilities> table = {
      {"args", IgnoreCapability<Capabilities>()},
      {"binary", IgnoreCapability<Capabilities>()},
      {"extensions", IgnoreCapability<Capabilities>()},
      {"perfLoggingPrefs", ParsePerfLoggingPrefs},
      {"devToolsEventsToLog", ParseDevToolsEventsLoggingPrefs},
      {"windowTypes", ParseWindowTypes},
      // The new-session handler reads the dialect itself.
      {"w3c", IgnoreCapability<Capabilities>()},
  };
  switch (kind) {
    case BrowserKind::kAndroid:
      table["androidActivity"] = Into(&Capabilities::android_activity, ParseString);
      table["androidDeviceSerial"] = Into(&Capabilities::android_device_serial, ParseString);
      table["androidPackage"] = Into(&Capabilities::android_package, ParseString);
      table["androidProcess"] = Into(&Capabilities::android_process, ParseString);
      table["androidExecName"] = Into(&Capabilities::android_exec_name, ParseString);
      table["androidDeviceSocket"] = Into(&Capabilities::android_device_socket, ParseString);
      table["androidUseRunningApp"] = Into(&Capabilities::android_use_running_app, ParseBoolean);
      table["androidDevToolsPort"] = Into(&Capabilities::android_devtools_port, ParsePortNumber);
      table["args"] = ParseSwitches;
      table["excludeSwitches"] = ParseExcludeSwitches;
      table["loadAsync"] = IgnoreDeprecatedOption("loadAsync");
      break;
    // The browser is already running, so options that shape a launch have no parser here: "args"
    // stays ignored, while "prefs" or "detach" is not in the table and counts as unrecognized.
    case BrowserKind::kRemote:
      table["debuggerAddress"] = ParseNetAddress;
      break;
    case BrowserKind::kDesktop:
      table["args"] = ParseSwitches;
      table["binary"] = Into(&Capabilities::binary, ParseFilePath);
      table["detach"] = Into(&Capabilities::detach, ParseBoolean);
      table["excludeSwitches"] = ParseExcludeSwitches;
      table["extensions"] = ParseExtensions;
      table["extensionLoadTimeout"] = Into(&Capabilities::extension_load_timeout, ParseTimeDelta);
      table["loadAsync"] = IgnoreDeprecatedOption("loadAsync");
      table["localState"] = Into(&Capabilities::local_state, ParseDict);
      table["logPath"] = ParseLogPath;
      table["minidumpPath"] = Into(&Capabilities::minidump_path, ParseString);
      table["mobileEmulation"] = ParseMobileEmulation;
      table["prefs"] = Into(&Capabilities::prefs, ParseDict);
      table["useAutomationExtension"] = IgnoreDeprecatedOption("useAutomationExtension");
      break;
  }
  return table;
}

}  // namespace

Status ParseVendorOptions(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("must be a dictionary");
  const ostrel::DictionaryValue& options = value.GetDict();
  // Only the presence of a key counts, not its value. "androidPackage" is tested first, so a
  // request with both keys is an Android one, whose table has no "debuggerAddress", and that key
  // is then refused as unrecognized.
  BrowserKind kind = BrowserKind::kDesktop;
  if (options.HasKey("androidPackage")) {
    kind = BrowserKind::kAndroid;
  } else if (options.HasKey("debuggerAddress")) {
    kind = BrowserKind::kRemote;
  }
  return ParseEntries<Capabilities>(
      options, MakeOptionTable(kind), /*skip_nulls=*/false, "cannot parse ",
      [](const std::string& key) {
        return InvalidCapability(std::string("unrecognized ") + kBrowserShortName + " option: " + key);
      },
      capabilities);
}
