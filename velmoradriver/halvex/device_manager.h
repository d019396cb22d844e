#ifndef VELMORADRIVER_HALVEX_DEVICE_MANAGER_H_
#define VELMORADRIVER_HALVEX_DEVICE_MANAGER_H_

#include "ostrel/base/logging.h"
#include "velmoradriver/halvex/adb_impl.h"

// Hands Android devices to sessions, one session per device, over the adb
// client it borrows.
class DeviceManager {
 public:
  explicit DeviceManager(AdbImpl* adb) : adb_(adb) { CHECK(adb_); }
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

 private:
  AdbImpl* const adb_;
};

#endif  // VELMORADRIVER_HALVEX_DEVICE_MANAGER_H_
