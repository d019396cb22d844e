/*
 * Turns the JSON capabilities of a new-session request into a Capabilities record, and holds the
 * set of browser switches that such a record carries. Capabilities::Parse first builds a table
 * from key to parser, shaped by the dialect and by which keys the input holds, then runs the
 * entries through it. Each parser checks its value and writes to the shared record, and proxy
 * settings end up as switches. Rules that tie one option to another are checked only after the
 * entries have been parsed.
 */
#include "velmoradriver/capabilities.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/capability_parsers.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/vendor_options.h"
#include "velmoradriver/vendor_prefix.h"

namespace {

std::string VendorOptionsKey() { return std::string(kVendorPrefix) + ":halvexOptions"; }

Status ParsePageLoadStrategy(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_string()) return InvalidCapability("'pageLoadStrategy' must be a string");
  const std::string& strategy = value.GetString();
  // The comparison is exact, so "Eager" is refused. The record is written only after the check,
  // which leaves its earlier value in place on failure.
  if (strategy != "none" && strategy != "eager" && strategy != "normal") {
    return InvalidCapability("invalid 'pageLoadStrategy'");
  }
  capabilities->page_load_strategy = strategy;
  return Status(kOk);
}

Status ParseUnhandledPromptBehavior(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_string()) return InvalidCapability("'unhandledPromptBehavior' must be a string");
  const std::string& behavior = value.GetString();
  static const char* const kBehaviors[] = {"dismiss", "accept", "dismiss and notify", "accept and notify", "ignore"};
  for (const char* known : kBehaviors) {
    if (behavior == known) {
      capabilities->unhandled_prompt_behavior = behavior;
      return Status(kOk);
    }
  }
  return InvalidCapability("invalid 'unhandledPromptBehavior'");
}

Status ParseTimeouts(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("'timeouts' must be a JSON object");
  for (const auto& [key, timeout] : value.GetDict()) {
    // The value is judged before the key.
    ostrel::TimeDelta duration;
    // Null means no limit and is accepted for "script" alone: {"script": null} stores Max(), while
    // {"implicit": null} is an error.
    if (timeout.is_none()) {
      if (key != "script") return InvalidCapability("timeout can not be null");
      duration = ostrel::TimeDelta::Max();
    } else {
      int64_t milliseconds = 0;
      if (!GetSafeInt(timeout, &milliseconds) || milliseconds < 0) {
        return InvalidCapability("value must be a non-negative integer");
      }
      duration = ostrel::TimeDelta::FromMilliseconds(milliseconds);
    }
    if (key == "script") {
      capabilities->script_timeout = duration;
    } else if (key == "pageLoad") {
      capabilities->page_load_timeout = duration;
    } else if (key == "implicit") {
      capabilities->implicit_wait_timeout = duration;
    } else {
      // Because values are checked first, {"other": -1} is reported as a bad integer, and only
      // {"other": 1} gets as far as this message.
      return InvalidCapability("unrecognized 'timeouts' option: " + key);
    }
  }
  return Status(kOk);
}

// The "manual" proxy: "proxy-server" from the per-scheme proxies and
// "proxy-bypass-list" from "noProxy".
Status ParseManualProxy(const ostrel::DictionaryValue& proxy, Switches* switches) {
  // The array order fixes the order of the entries in "proxy-server", whatever the order of keys
  // in the request.
  static const struct {
    const char* key;
    const char* scheme;
  } kProxies[] = {{"ftpProxy", "ftp"}, {"httpProxy", "http"}, {"sslProxy", "https"}, {"socksProxy", "socks"}};
  std::vector<std::string> servers;
  for (const auto& [key, scheme] : kProxies) {
    const ostrel::Value* address = proxy.FindKey(key);
    if (!address || address->is_none()) continue;
    if (!address->is_string()) return InvalidCapability(ostrel::StringPrintf("'%s' must be a string", key));
    std::string server = address->GetString();
    // The key is a plain character pointer, so it is wrapped in a string_view to compare the text
    // instead of the address.
    if (std::string_view(key) == "socksProxy") {
      const ostrel::Value* version = proxy.FindKey("socksVersion");
      if (!version || !version->is_int()) {
        return InvalidCapability("Specifying 'socksProxy' requires an integer for 'socksVersion'");
      }
      if (version->GetInt() < 0 || version->GetInt() > 255) {
        return InvalidCapability("'socksVersion' must be between 0 and 255");
      }
      server = ostrel::StringPrintf("socks%d://%s", version->GetInt(), server.c_str());
    }
    servers.push_back(ostrel::StringPrintf("%s=%s", scheme, server.c_str()));
  }

  std::string bypass_list;
  const ostrel::Value* no_proxy = proxy.FindKey("noProxy");
  // A string is taken over as it stands, while a list is joined with commas, so ["a", "b"] gives
  // "a,b". An absent or null "noProxy" leaves the bypass list empty.
  if (no_proxy && no_proxy->is_string()) {
    bypass_list = no_proxy->GetString();
  } else if (no_proxy && no_proxy->is_list()) {
    std::vector<std::string> hosts;
    for (const ostrel::Value& host : no_proxy->GetList()) {
      if (!host.is_string()) return InvalidCapability("'noProxy' must be a list of strings");
      hosts.push_back(host.GetString());
    }
    bypass_list = ostrel::JoinString(hosts, ",");
  } else if (no_proxy && !no_proxy->is_none()) {
    return InvalidCapability("'noProxy' must be a list or a string");
  }

  // The switches are set only after every check has passed, so a refused proxy leaves them alone.
  // An HTTP and an SSL proxy give "http=h:80;https=h:81", and with no address given there is no
  // "proxy-server" switch at all.
  if (!servers.empty()) switches->SetSwitch("proxy-server", ostrel::JoinString(servers, ";"));
  if (!bypass_list.empty()) switches->SetSwitch("proxy-bypass-list", bypass_list);
  return Status(kOk);
}

// The legacy dialect compares the proxy type in any letter case.
Status ParseProxy(bool w3c, const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("must be a dictionary");
  const ostrel::DictionaryValue& proxy = value.GetDict();
  std::string type;
  if (!proxy.GetStringWithoutPathExpansion("proxyType", &type))
    return InvalidCapability("'proxyType' must be a string");
  // A legacy "MANUAL" is thus read as "manual"; in the W3C dialect it stays as written and ends up
  // as an unrecognized type.
  if (!w3c) type = ostrel::ToLowerASCII(type);
  Switches& switches = capabilities->switches;
  if (type == "direct") {
    switches.SetSwitch("no-proxy-server");
  } else if (type == "system") {
    // The browser's own settings apply.
  } else if (type == "pac") {
    std::string url;
    if (!proxy.GetStringWithoutPathExpansion("proxyAutoconfigUrl", &url)) {
      return InvalidCapability("'proxyAutoconfigUrl' must be a string");
    }
    switches.SetSwitch("proxy-pac-url", url);
  } else if (type == "autodetect") {
    switches.SetSwitch("proxy-auto-detect");
  } else if (type == "manual") {
    return ParseManualProxy(proxy, &switches);
  } else {
    return InvalidCapability("unrecognized proxy type: " + type);
  }
  return Status(kOk);
}

Status ParseLoggingPrefs(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("must be a dictionary");
  // Stops at the first bad level, and the levels stored before it stay in the record. The log type
  // itself isn't checked, so an unknown type name is stored like a known one.
  for (const auto& [type, level_name] : value.GetDict()) {
    LogLevel level;
    if (!level_name.is_string() || !LogLevelFromName(level_name.GetString(), &level)) {
      return InvalidCapability("invalid log level for '" + type + "' log");
    }
    capabilities->logging_prefs[type] = level;
  }
  return Status(kOk);
}

Status ParseSeOptions(const ostrel::Value& value, Capabilities* capabilities) {
  if (!value.is_dict()) return InvalidCapability("must be a dictionary");
  // Only "loggingPrefs" has a parser here; the callback below returns kOk for other keys, so they
  // are ignored.
  const ParserTable<Capabilities> table = {{"loggingPrefs", ParseLoggingPrefs}};
  return ParseEntries<Capabilities>(
      value.GetDict(), table, /*skip_nulls=*/false, "cannot parse ", [](const std::string&) { return Status(kOk); },
      capabilities);
}

// Also false when the key is present but holds something other than a dictionary.
bool HasDictionary(const ostrel::DictionaryValue& dict, const std::string& key) {
  const ostrel::DictionaryValue* ignored = nullptr;
  return dict.GetDictionaryWithoutPathExpansion(key, &ignored);
}

// The parsers for the keys that this input in this dialect admits.
ParserTable<Capabilities> MakeCapabilityTable(const ostrel::DictionaryValue& desired_caps, bool w3c) {
  ParserTable<Capabilities> table = {
      {"acceptInsecureCerts", Into(&Capabilities::accept_insecure_certs, ParseBoolean)},
      {"browserName", Into(&Capabilities::browser_name, ParseString)},
      {"browserVersion", Into(&Capabilities::browser_version, ParseString)},
      {"platformName", Into(&Capabilities::platform_name, ParseString)},
      {"pageLoadStrategy", ParsePageLoadStrategy},
      {"proxy",
       [w3c](const ostrel::Value& value, Capabilities* capabilities) { return ParseProxy(w3c, value, capabilities); }},
      {"timeouts", ParseTimeouts},
      {"strictFileInteractability", Into(&Capabilities::strict_file_interactability, ParseBoolean)},
      {"webSocketUrl", Into(&Capabilities::web_socket_url, ParseBoolean)},
      {"unhandledPromptBehavior", ParseUnhandledPromptBehavior},
      {"webauthn:virtualAuthenticators", ValidateBoolean<Capabilities>()},
      {"webauthn:extension:largeBlob", ValidateBoolean<Capabilities>()},
  };
  if (!w3c) table["unexpectedAlertBehaviour"] = ParseUnhandledPromptBehavior;

  // In the legacy dialect, a dictionary under the prefixed key takes the unprefixed spellings out
  // of the table, and Parse then ignores them. In the W3C dialect the prefixed key is registered
  // whatever its value, and an unprefixed spelling is refused as unrecognized.
  if (w3c || HasDictionary(desired_caps, VendorOptionsKey())) {
    table[VendorOptionsKey()] = ParseVendorOptions;
  } else {
    table["halvexOptions"] = ParseVendorOptions;
    table["velmoraOptions"] = ParseVendorOptions;
  }

  const std::string vendor_logging_prefs_key = ostrel::StringPrintf("%s:loggingPrefs", kVendorPrefix);
  const ostrel::DictionaryValue* se_logging_prefs = nullptr;
  // The dotted path reaches into the "se:options" dictionary. When it finds logging preferences
  // there, the other two keys get no parser, so just one source fills the log levels. Otherwise
  // the choice follows the same pattern as for the vendor options.
  if (desired_caps.GetDictionary("se:options.loggingPrefs", &se_logging_prefs)) {
    table["se:options"] = ParseSeOptions;
  } else if (w3c || HasDictionary(desired_caps, vendor_logging_prefs_key)) {
    table[vendor_logging_prefs_key] = ParseLoggingPrefs;
  } else {
    table["loggingPrefs"] = ParseLoggingPrefs;
  }

  const ostrel::DictionaryValue* vendor_options = nullptr;
  // Without a "mobileEmulation" dictionary, "networkConnectionEnabled" has no parser: the W3C
  // dialect then refuses it as unrecognized and the legacy one ignores it.
  if (GetVendorOptions(desired_caps, &vendor_options) && HasDictionary(*vendor_options, "mobileEmulation")) {
    table["networkConnectionEnabled"] = Into(&Capabilities::network_connection_enabled, ParseBoolean);
  }
  return table;
}

// Whether the log of `type` is asked for at a level other than OFF.
bool IsLogEnabled(const Capabilities& capabilities, const std::string& type) {
  // Looked up with find because the record is const; a type that was never mentioned counts as not
  // enabled.
  auto level = capabilities.logging_prefs.find(type);
  return level != capabilities.logging_prefs.end() && level->second != LogLevel::kOff;
}

}  // namespace

Switches::Switches() = default;
Switches::Switches(const Switches&) = default;
Switches& Switches::operator=(const Switches&) = default;
Switches::~Switches() = default;

void Switches::SetSwitch(const std::string& name) { SetSwitch(name, std::string()); }

void Switches::SetSwitch(const std::string& name, const std::string& value) { switches_[name] = value; }

void Switches::SetFromSwitches(const Switches& switches) {
  for (const auto& [name, value] : switches.switches_) switches_[name] = value;
}

void Switches::SetUnparsedSwitch(std::string_view text) {
  const size_t equals = text.find('=');
  std::string value;
  if (equals != std::string_view::npos) value = std::string(text.substr(equals + 1));
  // For "--lang=en" the "=" is at 6 and the start is 2, so the name is the 4 characters "lang" and
  // the value "en". The length can't go negative: after a leading "--" the first "=" is at 2 or
  // later, and without one the text has at least 2 characters.
  const size_t start = text.starts_with("--") ? 2 : 0;
  const size_t end = equals == std::string_view::npos ? text.size() : equals;
  SetSwitch(std::string(text.substr(start, end - start)), value);
}

void Switches::RemoveSwitch(const std::string& name) { switches_.erase(name); }

bool Switches::HasSwitch(const std::string& name) const { return switches_.contains(name); }

// Uses find so that asking for an absent switch doesn't add it. Callers that must tell an absent
// switch from one without a value need HasSwitch.
std::string Switches::GetSwitchValue(const std::string& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

void Switches::AppendToCommandLine(ostrel::CommandLine* command) const {
  for (const auto& [name, value] : switches_) command->AppendSwitchASCII(name, value);
}

std::string Switches::ToString() const {
  std::string text;
  for (const auto& [name, value] : switches_) {
    if (!text.empty()) text += ' ';
    text += "--" + name;
    // A switch without a value ends after its name, with no "=".
    if (value.empty()) continue;
    text += '=';
    if (value.find(' ') == std::string::npos) {
      text += value;
    } else {
      // The JSON writer adds the quotes and escapes, so the value "a b" of switch "x" comes out as
      // --x="a b".
      std::string quoted;
      ostrel::JsonWriter::Write(ostrel::Value(value), &quoted);
      text += quoted;
    }
  }
  return text;
}

Capabilities::Capabilities() = default;
Capabilities::~Capabilities() = default;

bool Capabilities::IsAndroid() const { return !android_package.empty(); }

bool Capabilities::IsRemoteBrowser() const { return debugger_address.IsValid(); }

Status Capabilities::Parse(const ostrel::DictionaryValue& desired_caps, bool w3c) {
  // The table is built from the same dictionary that is then parsed, since the presence of some
  // keys decides how others are read. Null values are skipped, so a capability given as null keeps
  // its default.
  Status status = ParseEntries<Capabilities>(
      desired_caps, MakeCapabilityTable(desired_caps, w3c), /*skip_nulls=*/true, "cannot parse capability: ",
      [w3c](const std::string& key) {
        // Keys with a ":" are extension capabilities of other parties.
        if (!w3c || key.find(':') != std::string::npos) return Status(kOk);
        return InvalidCapability("unrecognized capability: " + key);
      },
      this);
  if (status.IsError()) return status;

  // These checks wait until the log levels are in the record; made during parsing, they would
  // depend on the order of the keys. A failure here comes after the record has been filled.
  const ostrel::DictionaryValue* vendor_options = nullptr;
  if (!GetVendorOptions(desired_caps, &vendor_options)) return Status(kOk);
  // Giving "perfLoggingPrefs" while the "performance" log is absent or set to kOff is an error
  // instead of being silently ignored. The same rule ties "devToolsEventsToLog" to the "devtools"
  // log below.
  if (!IsLogEnabled(*this, "performance") && vendor_options->HasKey("perfLoggingPrefs")) {
    return InvalidCapability("perfLoggingPrefs specified, but performance logging was not enabled");
  }
  if (!IsLogEnabled(*this, "devtools") && vendor_options->HasKey("devToolsEventsToLog")) {
    return InvalidCapability("devToolsEventsToLog specified, but devtools events logging was not enabled");
  }
  return Status(kOk);
}

bool GetVendorOptions(const ostrel::DictionaryValue& capabilities, const ostrel::DictionaryValue** vendor_options) {
  // The order decides when several keys are present: the prefixed one wins, then "velmoraOptions".
  // A key holding another type is passed over and the next one tried.
  const std::string keys[] = {VendorOptionsKey(), "velmoraOptions", "halvexOptions"};
  for (const std::string& key : keys) {
    if (capabilities.GetDictionary(key, vendor_options)) return true;
  }
  return false;
}
