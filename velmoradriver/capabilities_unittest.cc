/*
 * Pins what a record holds before anything is parsed into it, down to a none value for
 * devtools_events_to_log.
 */
#include "velmoradriver/capabilities.h"

#include "gtest/gtest.h"

TEST(CapabilitiesTest, DefaultRecord) {
  Capabilities capabilities;
  EXPECT_EQ("normal", capabilities.page_load_strategy);
  EXPECT_FALSE(capabilities.IsAndroid());
  EXPECT_FALSE(capabilities.IsRemoteBrowser());
  EXPECT_TRUE(capabilities.devtools_events_to_log.is_none());
}
