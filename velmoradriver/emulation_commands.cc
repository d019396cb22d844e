// Window commands that emulate the page's surroundings: the device's position
// and the network's conditions.

#include "velmoradriver/emulation_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"

namespace {

// Stands in when "accuracy" is absent. An "accuracy" that is present but not a number is refused
// instead.
constexpr double kDefaultGeolocationAccuracy = 100;
// Has to be a name FindPresetNetwork knows; otherwise deleting the conditions fails before the
// browser is asked.
constexpr char kNoThrottlingNetwork[] = "No throttling";

// Empty both for a missing key and for a value that is not a number. Where the two need different
// treatment, as for "accuracy", the caller asks HasKey first.
std::optional<double> FindNumber(const ostrel::DictionaryValue& dict, std::string_view key) {
  const ostrel::Value* value = dict.FindKey(key);
  return value ? value->GetIfDouble() : std::nullopt;
}

Status InvalidArgument(const std::string& message) { return Status(kInvalidArgument, message); }

// May leave `conditions` partly filled when it fails, so callers should pass a fresh object and
// drop it on an error.
Status ReadNetworkConditions(const ostrel::DictionaryValue& params, NetworkConditions* conditions) {
  const ostrel::Value* name = params.FindKey("network_name");
  // A string name wins over "network_conditions", which is then not read, and an unknown name
  // fails with the lookup's own error. A name of another type is passed over.
  if (name && name->is_string()) return FindPresetNetwork(name->GetString(), conditions);

  const ostrel::Value* given = params.FindKey("network_conditions");
  const ostrel::DictionaryValue* dict = given ? given->GetIfDict() : nullptr;
  if (!dict) return InvalidArgument("either 'network_conditions' or 'network_name' must be supplied");

  std::optional<double> latency = FindNumber(*dict, "latency");
  if (!latency) return InvalidArgument("invalid 'network_conditions' is missing 'latency'");
  conditions->latency = *latency;

  // The single value takes precedence over the pair and sets both directions: 500 gives 500 down
  // and 500 up. If it is present but invalid, the pair is not tried.
  if (dict->HasKey("throughput")) {
    std::optional<double> throughput = FindNumber(*dict, "throughput");
    if (!throughput) return InvalidArgument("invalid 'throughput'");
    conditions->download_throughput = *throughput;
    conditions->upload_throughput = *throughput;
  } else if (dict->HasKey("download_throughput") && dict->HasKey("upload_throughput")) {
    std::optional<double> download = FindNumber(*dict, "download_throughput");
    std::optional<double> upload = FindNumber(*dict, "upload_throughput");
    if (!download || !upload) return InvalidArgument("invalid 'download_throughput' or 'upload_throughput'");
    conditions->download_throughput = *download;
    conditions->upload_throughput = *upload;
  } else {
    return InvalidArgument(
        "invalid 'network_conditions' is missing 'throughput' or 'download_throughput'/'upload_throughput' pair");
  }

  // Conditions without "offline" mean a network that is online.
  conditions->offline = false;
  if (const ostrel::Value* offline = dict->FindKey("offline")) {
    if (!offline->is_bool()) return InvalidArgument("invalid 'offline'");
    conditions->offline = offline->GetBool();
  }
  return Status(kOk);
}

}  // namespace

Status ExecuteSetGeolocation(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  const ostrel::Value* given = params.FindKey("location");
  const ostrel::DictionaryValue* location = given ? given->GetIfDict() : nullptr;
  if (!location) return InvalidArgument("missing or invalid 'location'");

  // Filled completely before the browser is asked, so a bad parameter changes neither the page nor
  // the session.
  Geoposition position;
  std::optional<double> latitude = FindNumber(*location, "latitude");
  if (!latitude) return InvalidArgument("missing or invalid 'location.latitude'");
  std::optional<double> longitude = FindNumber(*location, "longitude");
  if (!longitude) return InvalidArgument("missing or invalid 'location.longitude'");
  position.latitude = *latitude;
  position.longitude = *longitude;
  position.accuracy = kDefaultGeolocationAccuracy;
  if (location->HasKey("accuracy")) {
    std::optional<double> accuracy = FindNumber(*location, "accuracy");
    if (!accuracy) return InvalidArgument("invalid 'accuracy'");
    position.accuracy = *accuracy;
  }

  Status status = web_view->OverrideGeolocation(position);
  // Recorded after the browser has taken it, so a refused position leaves the earlier one in the
  // session. Network conditions are handled the other way round.
  if (status.IsOk()) session->overridden_geoposition = std::make_unique<Geoposition>(position);
  return status;
}

Status ExecuteSetNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  // Read into an object of its own, so that bad parameters leave the session's earlier override in
  // place.
  auto conditions = std::make_unique<NetworkConditions>();
  Status status = ReadNetworkConditions(params, conditions.get());
  if (status.IsError()) return status;
  // Kept even when the browser refuses them, so that windows switched to
  // later still get them.
  session->overridden_network_conditions = std::move(conditions);
  // The local pointer is empty after the move, so the conditions are read through the session.
  return web_view->OverrideNetworkConditions(*session->overridden_network_conditions);
}

Status ExecuteDeleteNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                                      std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  // The emulation stays on, without throttling: the browser has no way to
  // switch it off.
  NetworkConditions conditions;
  Status status = FindPresetNetwork(kNoThrottlingNetwork, &conditions);
  if (status.IsOk()) status = web_view->OverrideNetworkConditions(conditions);
  if (status.IsError()) return status;
  // Comes last: if the lookup or the browser fails, the session keeps its override, in step with
  // what the page still has.
  session->overridden_network_conditions.reset();
  return Status(kOk);
}
