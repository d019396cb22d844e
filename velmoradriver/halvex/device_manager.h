#ifndef VELMORADRIVER_HALVEX_DEVICE_MANAGER_H_
#define VELMORADRIVER_HALVEX_DEVICE_MANAGER_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/threading/lock.h"
#include "velmoradriver/halvex/adb.h"
#include "velmoradriver/halvex/device.h"
#include "velmoradriver/status.h"

// Hands each online Android device to one session at a time, over the adb
// client it borrows. Shared by all sessions; must outlive the devices it
// hands out.
class DeviceManager {
 public:
  explicit DeviceManager(Adb* adb);
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;
  ~DeviceManager();

  // The first online device not in use, in the order adb lists them. A
  // device already in `*device` is replaced, which frees it.
  Status AcquireDevice(std::unique_ptr<Device>* device);
  Status AcquireSpecificDevice(const std::string& device_serial, std::unique_ptr<Device>* device);

 private:
  // Both called with `lock_` held.
  std::unique_ptr<Device> LockDevice(const std::string& device_serial);
  bool IsDeviceLocked(const std::string& device_serial) const;
  void ReleaseDevice(const std::string& device_serial);

  ostrel::Lock lock_;
  std::vector<std::string> active_devices_;
  Adb* const adb_;
};

#endif  // VELMORADRIVER_HALVEX_DEVICE_MANAGER_H_
