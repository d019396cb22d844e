/*
 * Turns a preset name into screen metrics and a user agent. Each call parses the built-in JSON
 * again, finds the entry, and reads its fields one after another, stopping with kUnknownError at
 * the first one missing or of the wrong type. The output is written only once all fields are read,
 * so a failed lookup leaves the caller's MobileDevice as it was.
 */
#include "velmoradriver/halvex/mobile_device.h"

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/mobile_device_list.h"

Status FindMobileDevice(const std::string& device_name, MobileDevice* mobile_device) {
  ostrel::JsonReader::ValueWithError parsed = ostrel::JsonReader::ReadAndReturnValueWithError(kMobileDevices);
  if (!parsed.value) {
    return Status(kUnknownError, "could not parse mobile device list because " + parsed.error_message);
  }
  const ostrel::DictionaryValue* devices = parsed.value->GetIfDict();
  if (!devices) {
    return Status(kUnknownError, "malformed device metrics dictionary");
  }
  // Literal key: device names may hold dots.
  const ostrel::DictionaryValue* device = nullptr;
  if (!devices->GetDictionaryWithoutPathExpansion(device_name, &device)) {
    return Status(kUnknownError, "must be a valid device");
  }
  std::string user_agent;
  if (!device->GetString("userAgent", &user_agent)) {
    return Status(kUnknownError, "malformed device user agent: should be a string");
  }
  int width = 0;
  if (!device->GetInteger("width", &width)) {
    return Status(kUnknownError, "malformed device width: should be an integer");
  }
  int height = 0;
  if (!device->GetInteger("height", &height)) {
    return Status(kUnknownError, "malformed device height: should be an integer");
  }
  double device_scale_factor = 0;
  // Many presets write a whole number here, such as 2 for the iPad beside 2.75 for others, so this
  // read has to accept JSON integers too.
  if (!device->GetDouble("deviceScaleFactor", &device_scale_factor)) {
    return Status(kUnknownError, "malformed device scale factor: should be a double");
  }
  bool touch = false;
  if (!device->GetBoolean("touch", &touch)) {
    return Status(kUnknownError, "malformed touch: should be a bool");
  }
  bool mobile = false;
  if (!device->GetBoolean("mobile", &mobile)) {
    return Status(kUnknownError, "malformed mobile: should be a bool");
  }
  // Frees any metrics the struct held before, so pointers to them are invalid from here on.
  mobile_device->device_metrics = std::make_unique<DeviceMetrics>(width, height, device_scale_factor, touch, mobile);
  mobile_device->user_agent = user_agent;
  return Status(kOk);
}
