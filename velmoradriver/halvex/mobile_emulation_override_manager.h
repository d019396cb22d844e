#ifndef VELMORADRIVER_HALVEX_MOBILE_EMULATION_OVERRIDE_MANAGER_H_
#define VELMORADRIVER_HALVEX_MOBILE_EMULATION_OVERRIDE_MANAGER_H_

#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class DevToolsClient;
struct DeviceMetrics;

// Applies the emulated device metrics to a page, again on each connection and
// each main-frame navigation.
class MobileEmulationOverrideManager : public DevToolsEventListener {
 public:
  // `device_metrics` may be null: nothing is emulated and the manager does not
  // register. Both must outlive the manager.
  MobileEmulationOverrideManager(DevToolsClient* client, const DeviceMetrics* device_metrics);
  MobileEmulationOverrideManager(const MobileEmulationOverrideManager&) = delete;
  MobileEmulationOverrideManager& operator=(const MobileEmulationOverrideManager&) = delete;
  ~MobileEmulationOverrideManager() override;

  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

  bool IsEmulatingTouch() const;
  bool HasOverrideMetrics() const;
  // Applies the metrics again after something else changed the page's.
  Status RestoreOverrideMetrics();
  const DeviceMetrics* GetDeviceMetrics() const;

 private:
  Status ApplyOverrideIfNeeded();

  DevToolsClient* client_;
  const DeviceMetrics* device_metrics_;
};

#endif  // VELMORADRIVER_HALVEX_MOBILE_EMULATION_OVERRIDE_MANAGER_H_
