/*
 * Checks the host facts against the running Linux kernel, so the expectations are loose bounds and
 * agreement between two getters, not fixed values.
 */
#include "ostrel/base/system/sys_info.h"

#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/strings/string_printf.h"

namespace ostrel {
namespace {

TEST(SysInfoTest, ReportsTheHost) {
  EXPECT_EQ(SysInfo::OperatingSystemName(), "Linux");
  EXPECT_FALSE(SysInfo::OperatingSystemVersion().empty());
  EXPECT_FALSE(SysInfo::OperatingSystemArchitecture().empty());
  EXPECT_GE(SysInfo::NumberOfProcessors(), 1);
}

TEST(SysInfoTest, VersionNumbersAreTheLeadingPartsOfTheRelease) {
  // Starting at -1 makes an output that is never written fail the checks below, since 0 is a valid
  // minor or bugfix number.
  int major = -1;
  int minor = -1;
  int bugfix = -1;
  SysInfo::OperatingSystemVersionNumbers(&major, &minor, &bugfix);
  EXPECT_GT(major, 0);
  EXPECT_GE(minor, 0);
  EXPECT_GE(bugfix, 0);
  // Linux releases read "major.minor.patch" followed by a local suffix.
  EXPECT_TRUE(SysInfo::OperatingSystemVersion().starts_with(StringPrintf("%d.%d.%d", major, minor, bugfix)))
      << SysInfo::OperatingSystemVersion();
}

}  // namespace
}  // namespace ostrel
