// Window commands that emulate the page's surroundings (place, network,
// permissions), read the heap, cast the tab, and size and place the window.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/halvex/window.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"
#include "velmoradriver/util.h"
#include "velmoradriver/window_commands.h"

namespace {

constexpr double kDefaultGeolocationAccuracy = 100;
constexpr char kNoThrottlingNetwork[] = "No throttling";

std::optional<double> FindNumber(const ostrel::DictionaryValue& dict, std::string_view key) {
  const ostrel::Value* value = dict.FindKey(key);
  return value ? value->GetIfDouble() : std::nullopt;
}

Status InvalidArgument(const std::string& message) { return Status(kInvalidArgument, message); }

Status ReplyWithWindowRect(Session* session, std::unique_ptr<ostrel::Value>* value) {
  WindowRect rect;
  Status status = session->browser->GetWindowRect(session->current_window, &rect);
  if (status.IsError()) return status;
  auto reply = std::make_unique<ostrel::DictionaryValue>();
  reply->SetInteger("x", rect.x);
  reply->SetInteger("y", rect.y);
  reply->SetInteger("width", rect.width);
  reply->SetInteger("height", rect.height);
  *value = std::move(reply);
  return Status(kOk);
}

Status ReadNetworkConditions(const ostrel::DictionaryValue& params, NetworkConditions* conditions) {
  const ostrel::Value* name = params.FindKey("network_name");
  if (name && name->is_string()) return FindPresetNetwork(name->GetString(), conditions);

  const ostrel::Value* given = params.FindKey("network_conditions");
  const ostrel::DictionaryValue* dict = given ? given->GetIfDict() : nullptr;
  if (!dict) return InvalidArgument("either 'network_conditions' or 'network_name' must be supplied");

  std::optional<double> latency = FindNumber(*dict, "latency");
  if (!latency) return InvalidArgument("invalid 'network_conditions' is missing 'latency'");
  conditions->latency = *latency;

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

  conditions->offline = false;
  if (const ostrel::Value* offline = dict->FindKey("offline")) {
    if (!offline->is_bool()) return InvalidArgument("invalid 'offline'");
    conditions->offline = offline->GetBool();
  }
  return Status(kOk);
}

// One coordinate of "SetWindowRect": none when absent or null.
Status ReadWindowCoordinate(const ostrel::DictionaryValue& params, const std::string& key, double min, double max,
                            std::optional<double>* coordinate) {
  const ostrel::Value* value = params.FindKey(key);
  if (!value || value->is_none()) return Status(kOk);
  std::optional<double> number = value->GetIfDouble();
  if (!number) return InvalidArgument("'" + key + "' must be a number");
  if (*number < min || *number > max) return InvalidArgument("'" + key + "' out of range");
  *coordinate = number;
  return Status(kOk);
}

// Sets both keys, truncated toward zero, when both coordinates were given.
void SetCoordinatePair(const std::string& first_key, const std::optional<double>& first, const std::string& second_key,
                       const std::optional<double>& second, ostrel::DictionaryValue* params) {
  if (!first || !second) return;
  params->SetInteger(first_key, static_cast<int32_t>(*first));
  params->SetInteger(second_key, static_cast<int32_t>(*second));
}

}  // namespace

Status ExecuteSetGeolocation(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  const ostrel::Value* given = params.FindKey("location");
  const ostrel::DictionaryValue* location = given ? given->GetIfDict() : nullptr;
  if (!location) return InvalidArgument("missing or invalid 'location'");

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
  if (status.IsOk()) session->overridden_geoposition = std::make_unique<Geoposition>(position);
  return status;
}

Status ExecuteSetNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  auto conditions = std::make_unique<NetworkConditions>();
  Status status = ReadNetworkConditions(params, conditions.get());
  if (status.IsError()) return status;
  // Kept even when the browser refuses them, so that windows switched to
  // later still get them.
  session->overridden_network_conditions = std::move(conditions);
  return web_view->OverrideNetworkConditions(*session->overridden_network_conditions);
}

Status ExecuteDeleteNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  // The emulation stays on, without throttling: the browser has no way to
  // switch it off.
  NetworkConditions conditions;
  Status status = FindPresetNetwork(kNoThrottlingNetwork, &conditions);
  if (status.IsOk()) status = web_view->OverrideNetworkConditions(conditions);
  if (status.IsError()) return status;
  session->overridden_network_conditions.reset();
  return Status(kOk);
}

Status ExecuteHeapSnapshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  return web_view->TakeHeapSnapshot(value);
}

Status ExecuteGetWindowRect(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  return ReplyWithWindowRect(session, value);
}

Status ExecuteSetWindowRect(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  constexpr double kMinInt32 = -2147483648.0;
  constexpr double kMaxInt32 = 2147483647.0;
  std::optional<double> x, y, width, height;
  Status status = ReadWindowCoordinate(params, "x", kMinInt32, kMaxInt32, &x);
  if (status.IsOk()) status = ReadWindowCoordinate(params, "y", kMinInt32, kMaxInt32, &y);
  if (status.IsOk()) status = ReadWindowCoordinate(params, "width", 0, kMaxInt32, &width);
  if (status.IsOk()) status = ReadWindowCoordinate(params, "height", 0, kMaxInt32, &height);
  if (status.IsError()) return status;

  ostrel::DictionaryValue rect_params;
  SetCoordinatePair("x", x, "y", y, &rect_params);
  SetCoordinatePair("width", width, "height", height, &rect_params);
  status = session->browser->SetWindowRect(session->current_window, rect_params);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}

Status ExecuteMaximizeWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  Status status = session->browser->MaximizeWindow(session->current_window);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}

Status ExecuteMinimizeWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  Status status = session->browser->MinimizeWindow(session->current_window);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}

Status ExecuteFullscreenWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  Status status = session->browser->FullscreenWindow(session->current_window);
  if (status.IsError()) return status;
  return ReplyWithWindowRect(session, value);
}

Status ExecuteSetSinkToUse(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  return web_view->SendCommand("Cast.setSinkToUse", params);
}

Status ExecuteStartTabMirroring(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  return web_view->SendCommand("Cast.startTabMirroring", params);
}

Status ExecuteStopCasting(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  return web_view->SendCommand("Cast.stopCasting", params);
}

Status ExecuteGetSinks(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  *value = web_view->GetCastSinks();
  return Status(kOk);
}

Status ExecuteGetIssueMessage(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  *value = web_view->GetCastIssueMessage();
  return Status(kOk);
}

Status ExecuteSetPermission(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  const ostrel::Value* given = params.FindKey("descriptor");
  const ostrel::DictionaryValue* descriptor = given ? given->GetIfDict() : nullptr;
  if (!descriptor) return InvalidArgument("no descriptor dictionary");
  const ostrel::Value* name = descriptor->FindKey("name");
  if (!name || !name->is_string()) return InvalidArgument("no name in descriptor");
  const ostrel::Value* state = params.FindKey("state");
  if (!state || !state->is_string()) return InvalidArgument("no permission state");
  bool one_realm = false;
  if (!GetOptionalBool(params, "oneRealm", &one_realm)) return InvalidArgument("oneRealm defined but not a boolean");

  PermissionState permission_state = PermissionState::kPrompt;
  const std::string& state_name = state->GetString();
  if (state_name == "granted") {
    permission_state = PermissionState::kGranted;
  } else if (state_name == "denied") {
    permission_state = PermissionState::kDenied;
  } else if (state_name == "prompt") {
    permission_state = PermissionState::kPrompt;
  } else {
    return InvalidArgument("unrecognized permission state");
  }
  return session->browser->SetPermission(descriptor->DeepCopy(), permission_state, one_realm, web_view);
}
