/*
 * Turns the capabilities of a new-session request into one merged dictionary that can be served
 * here, or into an error. The request passes through three stages: "alwaysMatch" and the
 * "firstMatch" entries are validated, each entry is merged with "alwaysMatch", and the merged
 * candidates are tested in list order. A stage starts only when the one before it has succeeded
 * for the whole list, so a malformed or conflicting later entry fails the request even if an
 * earlier one would match.
 */
#include "velmoradriver/capability_negotiation.h"

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/sys_info.h"
#include "velmoradriver/capabilities.h"

namespace {

// Without a space, find() gives npos and the whole name comes back: "linux x86_64" gives "linux",
// and "linux" stays as it is.
std::string FirstToken(const std::string& name) { return name.substr(0, name.find(' ')); }

bool VendorOptionHoldsString(const ostrel::DictionaryValue& capabilities, const char* key) {
  const ostrel::DictionaryValue* options = nullptr;
  std::string value;
  return GetVendorOptions(capabilities, &options) && options->GetStringWithoutPathExpansion(key, &value);
}

// A missing or null name sets no constraint, while a value that is no string is refused. The
// requested name is compared as written against the lowercased system name, so "Linux" does not
// match "linux".
bool AcceptsPlatformName(const ostrel::Value* platform_name, bool is_android, bool is_remote) {
  if (!platform_name || platform_name->is_none()) return true;
  const std::string* requested = platform_name->GetIfString();
  if (!requested) return false;
  const std::string actual = ostrel::ToLowerASCII(ostrel::SysInfo::OperatingSystemName());
  // Must come before the local comparisons: a browser reached through a debugger address is not
  // judged by the system the driver runs on.
  if (*requested == "any" || is_remote) return true;
  if (is_android) return *requested == "android";
  // These three names match by family, so on Linux "linux x86_64" is accepted through its first
  // token. Other names must equal the full system name.
  const std::string requested_token = FirstToken(*requested);
  if (requested_token == "mac" || requested_token == "windows" || requested_token == "linux")
    return requested_token == FirstToken(actual);
  return *requested == actual;
}

// A WebAuthn capability must be a boolean, and cannot be served on Android.
bool AcceptsWebAuthnCapability(const ostrel::DictionaryValue& capabilities, const char* key, bool is_android) {
  const ostrel::Value* value = nullptr;
  if (!capabilities.GetWithoutPathExpansion(key, &value)) return true;
  if (!value->is_bool()) return false;
  // An explicit false asks for nothing, so it passes on Android too.
  return !(value->GetBool() && is_android);
}

Status InvalidArgument(const std::string& message) { return Status(kInvalidArgument, message); }

}  // namespace

bool CombineCapabilityEntries(const ostrel::DictionaryValue& always_match, const ostrel::DictionaryValue& first_match,
                              ostrel::DictionaryValue* merged) {
  // Cleared before the key check, so a refused merge leaves an empty dictionary and not stale
  // entries.
  merged->Clear();
  // A shared key is a conflict even when both values are equal. Checking all keys before copying
  // avoids a partial merge.
  for (const auto& [key, value] : first_match) {
    if (always_match.HasKey(key)) return false;
  }
  for (const auto& [key, value] : always_match) merged->SetWithoutPathExpansion(key, value.Clone());
  for (const auto& [key, value] : first_match) merged->SetWithoutPathExpansion(key, value.Clone());
  return true;
}

bool AcceptsCapabilityEntry(const ostrel::DictionaryValue& capabilities) {
  const ostrel::Value* browser_name = nullptr;
  // Null counts as absent. The name check is case-sensitive, so "Velmora" is refused.
  if (capabilities.GetWithoutPathExpansion("browserName", &browser_name) && !browser_name->is_none()) {
    const std::string* name = browser_name->GetIfString();
    if (!name || (*name != "halvex" && *name != "velmora")) return false;
  }
  // Both flags are read from the merged dictionary, as the vendor options may have come from
  // either side of the merge.
  const bool is_android = VendorOptionHoldsString(capabilities, "androidPackage");
  const bool is_remote = VendorOptionHoldsString(capabilities, "debuggerAddress");
  const ostrel::Value* platform_name = nullptr;
  // The result can be ignored: without the key the pointer is still null, which
  // AcceptsPlatformName takes as no constraint.
  capabilities.GetWithoutPathExpansion("platformName", &platform_name);
  if (!AcceptsPlatformName(platform_name, is_android, is_remote)) return false;
  return AcceptsWebAuthnCapability(capabilities, "webauthn:virtualAuthenticators", is_android) &&
         AcceptsWebAuthnCapability(capabilities, "webauthn:extension:largeBlob", is_android);
}

Status NegotiateW3CCapabilities(const ostrel::DictionaryValue& params, ostrel::DictionaryValue* merged) {
  const ostrel::Value* capabilities_value = nullptr;
  if (!params.GetWithoutPathExpansion("capabilities", &capabilities_value) || !capabilities_value->is_dict())
    return InvalidArgument("'capabilities' must be a JSON object");
  const ostrel::DictionaryValue& capabilities = capabilities_value->GetDict();

  // Stands in for a missing "alwaysMatch", so the merge below needs no special case.
  const ostrel::DictionaryValue empty;
  const ostrel::DictionaryValue* always_match = &empty;
  const ostrel::Value* always_match_value = nullptr;
  if (capabilities.GetWithoutPathExpansion("alwaysMatch", &always_match_value)) {
    if (!always_match_value->is_dict()) return InvalidArgument("'alwaysMatch' must be a JSON object");
    always_match = &always_match_value->GetDict();
    // Parsed only to validate; the record is dropped and the JSON itself is merged later.
    Capabilities scratch;
    Status status = scratch.Parse(*always_match, true);
    if (status.IsError()) return status;
  }

  // A missing "firstMatch" acts as a list with one empty object, which makes "alwaysMatch" alone
  // the single candidate. A list that is present but empty is refused.
  ostrel::ListValue default_first_match;
  default_first_match.Append(std::make_unique<ostrel::DictionaryValue>());
  const ostrel::ListValue* first_match = &default_first_match;
  const ostrel::Value* first_match_value = nullptr;
  if (capabilities.GetWithoutPathExpansion("firstMatch", &first_match_value)) {
    if (!first_match_value->is_list()) return InvalidArgument("'firstMatch' must be a JSON list");
    first_match = &first_match_value->GetList();
    if (first_match->empty()) return InvalidArgument("'firstMatch' must contain at least one entry");
  }

  for (size_t i = 0; i < first_match->size(); ++i) {
    const ostrel::DictionaryValue* entry = (*first_match)[i].GetIfDict();
    if (!entry) return InvalidArgument(ostrel::StringPrintf("entry %zu of 'firstMatch' must be a JSON object", i));
    Capabilities scratch;
    Status status = scratch.Parse(*entry, true);
    // The parser's status becomes the cause, and the index tells the client which entry to
    // correct.
    if (status.IsError())
      return Status(kInvalidArgument, ostrel::StringPrintf("entry %zu of 'firstMatch' is invalid", i), status);
  }

  // All entries are merged before any is tested: a key conflict in entry 1 fails the request
  // although entry 0 could be served.
  std::vector<ostrel::DictionaryValue> candidates(first_match->size());
  for (size_t i = 0; i < first_match->size(); ++i) {
    if (!CombineCapabilityEntries(*always_match, (*first_match)[i].GetDict(), &candidates[i])) {
      return InvalidArgument(ostrel::StringPrintf("unable to merge 'alwaysMatch' with entry %zu of 'firstMatch'", i));
    }
  }
  // The first acceptable candidate wins. `merged` is written only here, so it keeps its old
  // content on every error.
  for (ostrel::DictionaryValue& candidate : candidates) {
    if (AcceptsCapabilityEntry(candidate)) {
      *merged = std::move(candidate);
      return Status(kOk);
    }
  }
  return Status(kSessionNotCreated, "No matching capabilities found");
}
