/*
 * Looks options up in the process-wide command line, after checking that it was set up, since
 * there is nothing to ask before that.
 */
#include "velmoradriver/driver_options.h"

#include "ostrel/base/system/command_line.h"

bool DriverHasOption(std::string_view name) {
  return ostrel::CommandLine::InitializedForCurrentProcess() &&
         ostrel::CommandLine::ForCurrentProcess()->HasSwitch(name);
}

std::string GetDriverOptionValue(std::string_view name) {
  if (!ostrel::CommandLine::InitializedForCurrentProcess()) return std::string();
  return ostrel::CommandLine::ForCurrentProcess()->GetSwitchValueNative(name);
}
