#ifndef VELMORADRIVER_VENDOR_OPTIONS_H_
#define VELMORADRIVER_VENDOR_OPTIONS_H_

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

struct Capabilities;

// Reads the vendor options object into `capabilities`. "androidPackage" makes
// the options those of an Android browser, else "debuggerAddress" those of a
// running browser to attach to, else those of a desktop browser; each kind
// accepts its own options. Failures have code 61.
Status ParseVendorOptions(const ostrel::Value& value, Capabilities* capabilities);

#endif  // VELMORADRIVER_VENDOR_OPTIONS_H_
