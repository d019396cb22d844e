#ifndef VELMORADRIVER_HALVEX_NETWORK_CONDITIONS_OVERRIDE_MANAGER_H_
#define VELMORADRIVER_HALVEX_NETWORK_CONDITIONS_OVERRIDE_MANAGER_H_

#include <optional>
#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/status.h"

class DevToolsClient;

// Emulates network conditions on a page, again on each connection and each
// main-frame navigation.
class NetworkConditionsOverrideManager : public DevToolsEventListener {
 public:
  // Registers itself with `client`, which must outlive it.
  explicit NetworkConditionsOverrideManager(DevToolsClient* client);
  NetworkConditionsOverrideManager(const NetworkConditionsOverrideManager&) = delete;
  NetworkConditionsOverrideManager& operator=(const NetworkConditionsOverrideManager&) = delete;
  ~NetworkConditionsOverrideManager() override;

  // Applies the conditions; only conditions applied successfully are kept for
  // re-application.
  Status OverrideNetworkConditions(const NetworkConditions& network_conditions);

  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  Status ApplyOverrideIfNeeded();
  Status ApplyOverride(const NetworkConditions& network_conditions);

  DevToolsClient* client_;
  std::optional<NetworkConditions> overridden_network_conditions_;
};

#endif  // VELMORADRIVER_HALVEX_NETWORK_CONDITIONS_OVERRIDE_MANAGER_H_
