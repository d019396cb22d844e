#ifndef VELMORADRIVER_DRIVER_OPTIONS_H_
#define VELMORADRIVER_DRIVER_OPTIONS_H_

#include <string>
#include <string_view>

// The options the driver itself was started with. A process that never set
// up its command line (a unit test) has none.
bool DriverHasOption(std::string_view name);
// "" when the option is absent or has no value.
std::string GetDriverOptionValue(std::string_view name);

#endif  // VELMORADRIVER_DRIVER_OPTIONS_H_
