#ifndef VELMORADRIVER_HALVEX_MOBILE_DEVICE_H_
#define VELMORADRIVER_HALVEX_MOBILE_DEVICE_H_

#include <memory>
#include <string>

#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/status.h"

// A device the browser can pretend to be: its screen and its user agent.
struct MobileDevice {
  std::unique_ptr<DeviceMetrics> device_metrics;
  std::string user_agent;
};

// Looks the device up among the built-in presets by its exact name.
Status FindMobileDevice(const std::string& device_name, MobileDevice* mobile_device);

#endif  // VELMORADRIVER_HALVEX_MOBILE_DEVICE_H_
