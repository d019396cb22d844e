#ifndef TESTS_FAKES_FAKE_ENVIRONMENT_H_
#define TESTS_FAKES_FAKE_ENVIRONMENT_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ostrel/base/system/environment.h"

// Environment variables from a map that the test keeps and may change while
// the code under test holds the environment.
class FakeEnvironment : public ostrel::Environment {
 public:
  explicit FakeEnvironment(std::shared_ptr<std::map<std::string, std::string>> variables)
      : variables_(std::move(variables)) {}

  bool GetVar(std::string_view name, std::string* result) override {
    auto found = variables_->find(std::string(name));
    if (found == variables_->end()) return false;
    *result = found->second;
    return true;
  }

 private:
  std::shared_ptr<std::map<std::string, std::string>> variables_;
};

#endif  // TESTS_FAKES_FAKE_ENVIRONMENT_H_
