/*
 * Checks the preset lookup against the built-in list, covering exact titles, unit conversion and
 * rejected names.
 */
#include "velmoradriver/halvex/network_conditions.h"

#include "gtest/gtest.h"

namespace {

TEST(NetworkConditionsTest, FindsPresetsByTitle) {
  struct Case {
    const char* title;
    double latency;
    double throughput;
  };
  // Throughputs are the preset figures times 1024, so 768000 stands for 750 and -1024 for -1.
  const Case kCases[] = {
      {"Regular 3G", 100, 768000},
      {"No throttling", 0, -1024},
      {"Offline", 0, 0},
      {"WiFi", 2, 30720.0 * 1024},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    NetworkConditions conditions;
    // Starts true to prove that the lookup clears it, even for the preset titled "Offline".
    conditions.offline = true;
    ASSERT_TRUE(FindPresetNetwork(c.title, &conditions).IsOk());
    EXPECT_FALSE(conditions.offline);
    EXPECT_EQ(c.latency, conditions.latency);
    EXPECT_EQ(c.throughput, conditions.download_throughput);
    EXPECT_EQ(c.throughput, conditions.upload_throughput);
  }
}

// "regular 3G" differs from a real title only in case, and still must not match.
TEST(NetworkConditionsTest, IdsAndUnknownNamesAreNotPresets) {
  for (const char* name : {"3g", "regular 3G", "Fast 5G"}) {
    NetworkConditions conditions;
    Status status = FindPresetNetwork(name, &conditions);
    EXPECT_EQ(kUnknownError, status.code()) << name;
    EXPECT_NE(std::string::npos, status.message().find("must be a valid network")) << name;
  }
}

}  // namespace
