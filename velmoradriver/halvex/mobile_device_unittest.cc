/*
 * Runs the lookup against the real preset list, so editing that list can change these results.
 */
#include "velmoradriver/halvex/mobile_device.h"

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/mobile_device_list.h"

namespace {

TEST(MobileDeviceTest, FindsPresetByExactName) {
  MobileDevice device;
  ASSERT_TRUE(FindMobileDevice("Moto G4", &device).IsOk());
  const DeviceMetrics& metrics = *device.device_metrics;
  EXPECT_EQ(360, metrics.width);
  EXPECT_EQ(640, metrics.height);
  EXPECT_EQ(3.0, metrics.device_scale_factor);
  EXPECT_TRUE(metrics.touch);
  EXPECT_TRUE(metrics.mobile);
  // The presets do not carry this field or the next two; the values are those DeviceMetrics takes
  // when built from the five preset fields.
  EXPECT_FALSE(metrics.fit_window);
  EXPECT_TRUE(metrics.text_autosizing);
  EXPECT_EQ(1.0, metrics.font_scale_factor);
  EXPECT_EQ(
      "Mozilla/5.0 (Linux; Android 6.0.1; Moto G (4)) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Halvex/86.0.4239.0 Mobile Safari/537.36",
      device.user_agent);

  // Refilling the same device frees its first metrics, so the `metrics` reference above must not
  // be used after this.
  ASSERT_TRUE(FindMobileDevice("Laptop with HiDPI screen", &device).IsOk());
  EXPECT_EQ("", device.user_agent);
  EXPECT_FALSE(device.device_metrics->touch);
  EXPECT_FALSE(device.device_metrics->mobile);
}

TEST(MobileDeviceTest, UnknownNames) {
  // Near misses of "Moto G4" by case and by length, and the empty name: there is no folding or
  // prefix matching.
  for (const char* name : {"moto g4", "Moto G", ""}) {
    MobileDevice device;
    Status status = FindMobileDevice(name, &device);
    EXPECT_EQ(kUnknownError, status.code()) << name;
    EXPECT_NE(std::string::npos, status.message().find("must be a valid device")) << name;
  }
}

TEST(MobileDeviceTest, EveryPresetIsWellFormed) {
  std::unique_ptr<ostrel::Value> presets = ostrel::JsonReader::Read(kMobileDevices);
  ASSERT_TRUE(presets && presets->is_dict());
  // Change this number when adding or removing a preset. A name entered twice takes one key, so it
  // shows up as a count that is too low.
  EXPECT_EQ(44u, presets->GetDict().size());
  for (const auto& [name, preset] : presets->GetDict()) {
    MobileDevice device;
    EXPECT_TRUE(FindMobileDevice(name, &device).IsOk()) << name;
  }
}

}  // namespace
