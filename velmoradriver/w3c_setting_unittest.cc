#include "velmoradriver/w3c_setting.h"

#include <memory>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"

namespace {

struct W3CCase {
  const char* params;
  bool expected;
};

class GetW3CSettingTest : public testing::TestWithParam<W3CCase> {};

TEST_P(GetW3CSettingTest, ReadsTheFirstW3CFlagFound) {
  std::unique_ptr<ostrel::DictionaryValue> params =
      ostrel::DictionaryValue::From(ostrel::JsonReader::Read(GetParam().params));
  ASSERT_TRUE(params) << GetParam().params;
  EXPECT_EQ(GetParam().expected, GetW3CSetting(*params)) << GetParam().params;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GetW3CSettingTest,
    testing::Values(
        W3CCase{R"({})", false},
        W3CCase{R"({"capabilities":{"alwaysMatch":{"tesk:halvexOptions":{"w3c":true}}}})", true},
        W3CCase{R"({"capabilities":{"alwaysMatch":{"velmoraOptions":{"w3c":true}}}})", true},
        W3CCase{R"({"capabilities":{"alwaysMatch":{"halvexOptions":{"w3c":true}}}})", true},
        // The first key holding a dictionary is the vendor options, even
        // without "w3c"; a later key is not consulted.
        W3CCase{R"({"capabilities":{"alwaysMatch":{"tesk:halvexOptions":{},"velmoraOptions":{"w3c":true}}}})", false},
        // A non-dictionary under the first key is skipped.
        W3CCase{R"({"capabilities":{"alwaysMatch":{"tesk:halvexOptions":1,"velmoraOptions":{"w3c":true}}}})", true},
        // alwaysMatch decides before firstMatch, firstMatch before desired.
        W3CCase{R"({"capabilities":{"alwaysMatch":{"halvexOptions":{"w3c":false}},
                    "firstMatch":[{"halvexOptions":{"w3c":true}}]}})",
                false},
        W3CCase{R"({"capabilities":{"firstMatch":[{"halvexOptions":{"w3c":true}}]},
                    "desiredCapabilities":{"halvexOptions":{"w3c":false}}})",
                true},
        // Only the first firstMatch entry counts.
        W3CCase{R"({"capabilities":{"firstMatch":[{},{"halvexOptions":{"w3c":true}}]}})", false},
        W3CCase{R"({"capabilities":{"firstMatch":["x"]},"desiredCapabilities":{"halvexOptions":{"w3c":true}}})", true},
        W3CCase{R"({"desiredCapabilities":{"halvexOptions":{"w3c":true}}})", true},
        // A "w3c" that is not a boolean is not found.
        W3CCase{R"({"capabilities":{"alwaysMatch":{"halvexOptions":{"w3c":"true"}}},
                    "desiredCapabilities":{"halvexOptions":{"w3c":true}}})",
                true}));

}  // namespace
