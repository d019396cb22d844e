#ifndef TESTS_SUPPORT_SCOPED_DRIVER_OPTION_H_
#define TESTS_SUPPORT_SCOPED_DRIVER_OPTION_H_

#include <string>

#include "ostrel/base/system/command_line.h"

// Gives the test process the driver option `name` (with `value`, when not
// empty) while the object lives, as if the driver had been started with it.
class ScopedDriverOption {
 public:
  explicit ScopedDriverOption(std::string name, const std::string& value = std::string()) : name_(std::move(name)) {
    if (!ostrel::CommandLine::InitializedForCurrentProcess()) {
      const char* argv[] = {"test"};
      ostrel::CommandLine::Init(1, argv);
    }
    ostrel::CommandLine::ForCurrentProcess()->AppendSwitchASCII(name_, value);
  }
  ScopedDriverOption(const ScopedDriverOption&) = delete;
  ScopedDriverOption& operator=(const ScopedDriverOption&) = delete;
  ~ScopedDriverOption() { ostrel::CommandLine::ForCurrentProcess()->RemoveSwitch(name_); }

 private:
  std::string name_;
};

#endif  // TESTS_SUPPORT_SCOPED_DRIVER_OPTION_H_
