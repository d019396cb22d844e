#include "velmoradriver/capabilities.h"

#include <utility>

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/vendor_prefix.h"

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
  const size_t start = text.starts_with("--") ? 2 : 0;
  const size_t end = equals == std::string_view::npos ? text.size() : equals;
  // An "=" among the two dashes ("-=x") leaves the name empty.
  const std::string name = end > start ? std::string(text.substr(start, end - start)) : std::string();
  SetSwitch(name, value);
}

void Switches::RemoveSwitch(const std::string& name) { switches_.erase(name); }

bool Switches::HasSwitch(const std::string& name) const { return switches_.contains(name); }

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
    if (value.empty()) continue;
    text += '=';
    if (value.find(' ') == std::string::npos) {
      text += value;
    } else {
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
  (void)desired_caps;
  (void)w3c;
  return Status(kOk);
}

bool GetVendorOptions(const ostrel::DictionaryValue& capabilities, const ostrel::DictionaryValue** vendor_options) {
  const std::string keys[] = {std::string(kVendorPrefix) + ":halvexOptions", "velmoraOptions", "halvexOptions"};
  for (const std::string& key : keys) {
    if (capabilities.GetDictionary(key, vendor_options)) return true;
  }
  return false;
}
