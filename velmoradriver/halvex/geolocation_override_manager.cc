/*
 * Sends a stored position to the browser on three occasions: a new override, a connection and a
 * main-frame navigation. All three end in ApplyOverrideIfNeeded, which succeeds without a command
 * until a position has been stored.
 */
#include "velmoradriver/halvex/geolocation_override_manager.h"

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/main_frame_navigation.h"

GeolocationOverrideManager::GeolocationOverrideManager(DevToolsClient* client) : client_(client) {
  client_->AddListener(this);
}

GeolocationOverrideManager::~GeolocationOverrideManager() = default;

Status GeolocationOverrideManager::OverrideGeolocation(const Geoposition& geoposition) {
  // Stored before it is sent, so that a failed command still leaves the position for the next
  // connection or navigation to apply.
  overridden_geoposition_ = geoposition;
  return ApplyOverrideIfNeeded();
}

Status GeolocationOverrideManager::OnConnected(DevToolsClient* /*client*/) { return ApplyOverrideIfNeeded(); }

Status GeolocationOverrideManager::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                                           const ostrel::DictionaryValue& params) {
  // Other events count as handled and send nothing.
  return IsMainFrameNavigation(method, params) ? ApplyOverrideIfNeeded() : Status(kOk);
}

Status GeolocationOverrideManager::ApplyOverrideIfNeeded() {
  if (!overridden_geoposition_) {
    return Status(kOk);
  }
  ostrel::DictionaryValue params;
  params.SetDouble("latitude", overridden_geoposition_->latitude);
  params.SetDouble("longitude", overridden_geoposition_->longitude);
  params.SetDouble("accuracy", overridden_geoposition_->accuracy);
  return client_->SendCommand("Page.setGeolocationOverride", params);
}
