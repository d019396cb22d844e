#include "ostrel/base/system/environment.h"

#include <cstdlib>

namespace ostrel {
namespace {

class ProcessEnvironment : public Environment {
 public:
  bool GetVar(std::string_view name, std::string* result) override {
    // No variable has a name with "=" or a NUL byte; getenv would misread one.
    if (name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return false;
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return false;
    *result = value;
    return true;
  }
};

}  // namespace

Environment::~Environment() = default;

std::unique_ptr<Environment> Environment::Create() { return std::make_unique<ProcessEnvironment>(); }

bool Environment::HasVar(std::string_view name) {
  std::string unused;
  return GetVar(name, &unused);
}

}  // namespace ostrel
