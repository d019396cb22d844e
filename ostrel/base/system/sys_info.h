#ifndef OSTREL_BASE_SYSTEM_SYS_INFO_H_
#define OSTREL_BASE_SYSTEM_SYS_INFO_H_

#include <string>

namespace ostrel {

// Facts about the host, as the kernel reports them (uname on Linux).
class SysInfo {
 public:
  SysInfo() = delete;

  // "Linux".
  static std::string OperatingSystemName();
  // The kernel release, e.g. "6.1.0-18-amd64".
  static std::string OperatingSystemVersion();
  // The leading "major.minor.bugfix" numbers of the release; a missing or
  // unreadable part is 0, so an unreadable release gives 0.0.0.
  static void OperatingSystemVersionNumbers(int* major_version, int* minor_version, int* bugfix_version);
  // The machine name, e.g. "x86_64" or "aarch64".
  static std::string OperatingSystemArchitecture();
  // Processors online; at least 1.
  static int NumberOfProcessors();
};

}  // namespace ostrel

#endif  // OSTREL_BASE_SYSTEM_SYS_INFO_H_
