#ifndef VELMORADRIVER_HALVEX_GEOLOCATION_OVERRIDE_MANAGER_H_
#define VELMORADRIVER_HALVEX_GEOLOCATION_OVERRIDE_MANAGER_H_

#include <optional>
#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/status.h"

class DevToolsClient;

// Keeps the position the page is told it stands at, and applies it again on
// each connection and each main-frame navigation.
class GeolocationOverrideManager : public DevToolsEventListener {
 public:
  // Registers itself with `client`, which must outlive it.
  explicit GeolocationOverrideManager(DevToolsClient* client);
  GeolocationOverrideManager(const GeolocationOverrideManager&) = delete;
  GeolocationOverrideManager& operator=(const GeolocationOverrideManager&) = delete;
  ~GeolocationOverrideManager() override;

  // Keeps the position and applies it at once.
  Status OverrideGeolocation(const Geoposition& geoposition);

  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  Status ApplyOverrideIfNeeded();

  DevToolsClient* client_;
  std::optional<Geoposition> overridden_geoposition_;
};

#endif  // VELMORADRIVER_HALVEX_GEOLOCATION_OVERRIDE_MANAGER_H_
