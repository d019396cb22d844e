#ifndef VELMORADRIVER_HALVEX_MOBILE_DEVICE_LIST_H_
#define VELMORADRIVER_HALVEX_MOBILE_DEVICE_LIST_H_

// The built-in device presets: a JSON object keyed by device name, each value
// {"userAgent", "width", "height", "deviceScaleFactor", "touch", "mobile"}.
extern const char kMobileDevices[];

#endif  // VELMORADRIVER_HALVEX_MOBILE_DEVICE_LIST_H_
