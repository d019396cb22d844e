#ifndef OSTREL_BASE_SYSTEM_ENVIRONMENT_H_
#define OSTREL_BASE_SYSTEM_ENVIRONMENT_H_

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

// Read access to environment variables. There is deliberately no way to set
// one: changing the process environment is not thread-safe, and variables
// meant for a child process go in the launcher's explicit environment.
// Code that reads variables takes an Environment so that tests can pass a
// fake.
class Environment {
 public:
  virtual ~Environment();

  // The environment of this process.
  static std::unique_ptr<Environment> Create();

  // True and the value (possibly empty) when the variable is set.
  virtual bool GetVar(std::string_view name, std::string* result) = 0;

  bool HasVar(std::string_view name);
};

}  // namespace ostrel

#endif  // OSTREL_BASE_SYSTEM_ENVIRONMENT_H_
