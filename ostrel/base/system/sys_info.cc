#include "ostrel/base/system/sys_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_split.h"

namespace ostrel {
namespace {

// An empty uname answer when the call fails, which it does not in practice.
utsname Uname() {
  utsname info{};
  if (uname(&info) != 0) info = utsname{};
  return info;
}

// The leading number of `text`, 0 when there is none ("0-18-amd64" -> 0).
int LeadingNumber(std::string_view text) {
  int value = 0;
  StringToInt(text, &value);  // the best-effort value is what is wanted
  return value < 0 ? 0 : value;
}

}  // namespace

std::string SysInfo::OperatingSystemName() { return Uname().sysname; }

std::string SysInfo::OperatingSystemVersion() { return Uname().release; }

void SysInfo::OperatingSystemVersionNumbers(int* major_version, int* minor_version, int* bugfix_version) {
  const std::string release = OperatingSystemVersion();
  const std::vector<std::string_view> parts = SplitStringViews(release, ".", KEEP_WHITESPACE, SPLIT_WANT_ALL);
  int* const numbers[] = {major_version, minor_version, bugfix_version};
  for (size_t i = 0; i < std::size(numbers); ++i) {
    *numbers[i] = i < parts.size() ? LeadingNumber(parts[i]) : 0;
  }
}

std::string SysInfo::OperatingSystemArchitecture() { return Uname().machine; }

int SysInfo::NumberOfProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : static_cast<int>(count);
}

}  // namespace ostrel
