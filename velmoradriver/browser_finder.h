#ifndef VELMORADRIVER_BROWSER_FINDER_H_
#define VELMORADRIVER_BROWSER_FINDER_H_

#include <optional>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_path.h"

// The browser's executable names, one per edition, in order of preference.
std::vector<ostrel::FilePath> GetBrowserProgramNames();

// The first edition found beside the driver, else the first edition found
// along PATH. Only executable regular files count.
bool FindBrowser(ostrel::FilePath* browser_exe);

// FindBrowser with the driver's directory (none when unknown) and the value
// of PATH given.
bool FindBrowserIn(const std::optional<ostrel::FilePath>& driver_dir, std::string_view path_variable,
                   ostrel::FilePath* browser_exe);

#endif  // VELMORADRIVER_BROWSER_FINDER_H_
