/*
 * Looks up a preset by parsing the built-in JSON list anew on each call and scanning it in order
 * until a title matches exactly.
 */
#include "velmoradriver/halvex/network_conditions.h"

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/network_list.h"

// The output is written only after the matching entry has passed every check, so a failed lookup
// leaves it untouched. Entries are checked as the scan reaches them: a malformed one before the
// match fails the lookup, one after it goes unnoticed.
Status FindPresetNetwork(const std::string& network_name, NetworkConditions* network_conditions) {
  ostrel::JsonReader::ValueWithError parsed = ostrel::JsonReader::ReadAndReturnValueWithError(kNetworks);
  if (!parsed.value) {
    return Status(kUnknownError, "could not parse network list because " + parsed.error_message);
  }
  const ostrel::ListValue* networks = parsed.value->GetIfList();
  if (!networks) {
    return Status(kUnknownError, "malformed networks list");
  }
  for (const ostrel::Value& item : *networks) {
    const ostrel::DictionaryValue* network = item.GetIfDict();
    if (!network) {
      return Status(kUnknownError, "malformed network in list: should be a dictionary");
    }
    std::string title;
    if (!network->GetString("title", &title)) {
      return Status(kUnknownError, "malformed network title: should be a string");
    }
    if (title != network_name) {
      continue;
    }
    double latency = 0;
    if (!network->GetDouble("latency", &latency)) {
      return Status(kUnknownError, "malformed network latency: should be a double");
    }
    double throughput = 0;
    if (!network->GetDouble("throughput", &throughput)) {
      return Status(kUnknownError, "malformed network throughput: should be a double");
    }
    // The presets give kilobytes per second; DevTools takes bytes.
    network_conditions->offline = false;
    // Offline stays false for every preset, so a preset can cut traffic only through its
    // throughput.
    network_conditions->latency = latency;
    // One figure serves both directions: 750 becomes 768000, and -1 becomes -1024.
    network_conditions->download_throughput = throughput * 1024;
    network_conditions->upload_throughput = throughput * 1024;
    return Status(kOk);
  }
  return Status(kUnknownError, "must be a valid network");
}
