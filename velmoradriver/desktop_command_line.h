#ifndef VELMORADRIVER_DESKTOP_COMMAND_LINE_H_
#define VELMORADRIVER_DESKTOP_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/status.h"

struct Capabilities;

// The switches every browser the driver starts gets, desktop or Android.
inline constexpr const char* kCommonSwitches[] = {"disable-popup-blocking", "enable-automation",
                                                  "allow-pre-commit-input"};

// Everything a desktop browser is started with, made before it starts. The
// holders delete the directories the driver made when they are destroyed.
struct DesktopLaunchSetup {
  DesktopLaunchSetup();
  DesktopLaunchSetup(DesktopLaunchSetup&&);
  DesktopLaunchSetup& operator=(DesktopLaunchSetup&&);
  ~DesktopLaunchSetup();

  // 0 when the browser's own "DevToolsActivePort" file will tell.
  int devtools_port = 0;
  ostrel::CommandLine command;
  ostrel::FilePath user_data_dir;
  // Holds the profile only when the driver made it; a user's is never held.
  ostrel::OwnedTempDir user_data_dir_temp_dir;
  ostrel::OwnedTempDir extension_dir;
  std::vector<std::string> extension_bg_pages;
};

// The command line, profile and unpacked extensions of a desktop browser for
// these capabilities.
Status PrepareDesktopLaunch(const Capabilities& capabilities, DesktopLaunchSetup* setup);

// Deletes the "DevToolsActivePort" file a browser left in `user_data_dir`.
Status RemoveOldDevToolsActivePortFile(const ostrel::FilePath& user_data_dir);

#endif  // VELMORADRIVER_DESKTOP_COMMAND_LINE_H_
