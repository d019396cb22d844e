/*
 * Keeps a list of the serials in use and hands out a Device for an online serial that is not on
 * it. Both acquire methods ask adb for the online devices first, then check and mark the serial
 * under one hold of the lock, so two threads cannot take the same one. The Device carries a
 * closure that takes its serial off the list when it is destroyed.
 */
#include "velmoradriver/halvex/device_manager.h"

#include <algorithm>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_number_conversions.h"

DeviceManager::DeviceManager(Adb* adb) : adb_(adb) { CHECK(adb_); }

DeviceManager::~DeviceManager() = default;

Status DeviceManager::AcquireDevice(std::unique_ptr<Device>* device) {
  std::vector<std::string> devices;
  // Asked before the lock is taken, so a slow adb does not hold up other sessions.
  Status status = adb_->GetDevices(&devices);
  if (status.IsError()) return status;
  if (devices.empty()) return Status(kUnknownError, "There are no devices online");
  std::unique_ptr<Device> acquired;
  {
    ostrel::AutoLock hold(lock_);
    auto free_device = std::find_if(devices.begin(), devices.end(),
                                    [this](const std::string& serial) { return !IsDeviceLocked(serial); });
    if (free_device == devices.end()) {
      return Status(kUnknownError, "All devices are in use (" + ostrel::NumberToString(devices.size()) + " online)");
    }
    acquired = LockDevice(*free_device);
  }
  // Outside the lock: a device replaced here releases its serial, which
  // takes the lock.
  *device = std::move(acquired);
  return Status(kOk);
}

Status DeviceManager::AcquireSpecificDevice(const std::string& device_serial, std::unique_ptr<Device>* device) {
  std::vector<std::string> devices;
  Status status = adb_->GetDevices(&devices);
  if (status.IsError()) return status;
  if (std::find(devices.begin(), devices.end(), device_serial) == devices.end()) {
    return Status(kUnknownError, "Device " + device_serial + " is not online");
  }
  std::unique_ptr<Device> acquired;
  {
    ostrel::AutoLock hold(lock_);
    // Checking and marking share one hold of the lock; releasing it in between would let two
    // callers both find the serial free.
    if (IsDeviceLocked(device_serial)) return Status(kUnknownError, "Device " + device_serial + " is already in use");
    acquired = LockDevice(device_serial);
  }
  // Outside the lock, as above.
  *device = std::move(acquired);
  return Status(kOk);
}

std::unique_ptr<Device> DeviceManager::LockDevice(const std::string& device_serial) {
  active_devices_.push_back(device_serial);
  // The closure copies the serial, as the caller's reference may be gone by the time it runs.
  return std::make_unique<Device>(device_serial, adb_, [this, device_serial]() { ReleaseDevice(device_serial); });
}

// Takes the lock itself, so it must not run, nor a Device be destroyed, while this thread holds
// it.
void DeviceManager::ReleaseDevice(const std::string& device_serial) {
  ostrel::AutoLock hold(lock_);
  std::erase(active_devices_, device_serial);
}

bool DeviceManager::IsDeviceLocked(const std::string& device_serial) const {
  return std::find(active_devices_.begin(), active_devices_.end(), device_serial) != active_devices_.end();
}
