/*
 * Helpers gather the candidate dictionaries, giving null for one that is missing or of the wrong
 * type, and each is asked in turn for its flag, so malformed input leads to the next candidate or
 * to false, not to an error.
 */
#include "velmoradriver/w3c_setting.h"

#include <optional>
#include <string>

#include "velmoradriver/capabilities.h"

namespace {

// An empty result means that no flag is here, which must stay distinct from an explicit false.
std::optional<bool> FindW3CFlag(const ostrel::DictionaryValue* capabilities) {
  if (!capabilities) return std::nullopt;
  const ostrel::DictionaryValue* options = nullptr;
  bool w3c = false;
  if (!GetVendorOptions(*capabilities, &options) || !options->GetBooleanWithoutPathExpansion("w3c", &w3c)) {
    return std::nullopt;
  }
  return w3c;
}

const ostrel::DictionaryValue* FirstOfFirstMatch(const ostrel::DictionaryValue& params) {
  const ostrel::ListValue* first_match = nullptr;
  const ostrel::DictionaryValue* first = nullptr;
  // An empty list, or a first entry that is no dictionary, leaves first null.
  if (params.GetList("capabilities.firstMatch", &first_match)) first_match->GetDictionary(0, &first);
  return first;
}

const ostrel::DictionaryValue* FindDictionary(const ostrel::DictionaryValue& params, const char* path) {
  const ostrel::DictionaryValue* dict = nullptr;
  params.GetDictionary(path, &dict);
  return dict;
}

}  // namespace

bool GetW3CSetting(const ostrel::DictionaryValue& params) {
  const ostrel::DictionaryValue* candidates[] = {
      FindDictionary(params, "capabilities.alwaysMatch"),
      FirstOfFirstMatch(params),
      FindDictionary(params, "desiredCapabilities"),
  };
  for (const ostrel::DictionaryValue* capabilities : candidates) {
    // The condition tests whether a flag was found, not its value, so a false ends the search too.
    if (std::optional<bool> w3c = FindW3CFlag(capabilities)) return *w3c;
  }
  return false;
}
