#include "ostrel/base/system/environment.h"

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"

namespace ostrel {
namespace {

TEST(EnvironmentTest, ReadsSetAndEmptyVariablesOnly) {
  // The test process, not the driver, sets these to have something to read.
  ASSERT_EQ(setenv("OSTREL_ENVIRONMENT_TEST_SET", "a=b c", 1), 0);
  ASSERT_EQ(setenv("OSTREL_ENVIRONMENT_TEST_EMPTY", "", 1), 0);
  unsetenv("OSTREL_ENVIRONMENT_TEST_UNSET");
  std::unique_ptr<Environment> environment = Environment::Create();

  std::string value = "stale";
  EXPECT_TRUE(environment->GetVar("OSTREL_ENVIRONMENT_TEST_SET", &value));
  EXPECT_EQ(value, "a=b c");
  EXPECT_TRUE(environment->GetVar("OSTREL_ENVIRONMENT_TEST_EMPTY", &value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(environment->HasVar("OSTREL_ENVIRONMENT_TEST_EMPTY"));

  value = "untouched";
  EXPECT_FALSE(environment->GetVar("OSTREL_ENVIRONMENT_TEST_UNSET", &value));
  EXPECT_EQ(value, "untouched");
  EXPECT_FALSE(environment->HasVar("OSTREL_ENVIRONMENT_TEST_UNSET"));
  // "NAME=VALUE" is not a name: getenv must not be asked with it.
  EXPECT_FALSE(environment->HasVar("OSTREL_ENVIRONMENT_TEST_SET=a"));
  EXPECT_FALSE(environment->HasVar(std::string("OSTREL_ENVIRONMENT_TEST_SET\0x", 29)));
  EXPECT_FALSE(environment->HasVar(""));

  unsetenv("OSTREL_ENVIRONMENT_TEST_SET");
  unsetenv("OSTREL_ENVIRONMENT_TEST_EMPTY");
}

}  // namespace
}  // namespace ostrel
