/*
 * Looks for an installed browser by joining directories and known program names and testing each
 * result for an executable file. FindBrowser gathers the running driver's directory and the PATH
 * value from the system and hands both to FindBrowserIn, which does the searching and so can be
 * run on made-up input. FindBrowserIn makes up to two passes through FindFirstEdition, and the
 * PATH pass runs only when the first finds nothing.
 */
#include "velmoradriver/browser_finder.h"

#include <memory>
#include <string>

#include "ostrel/base/files/executable_files.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/system/environment.h"

namespace {

// The first candidate, trying each edition in every location before the next
// edition.
bool FindFirstEdition(const std::vector<ostrel::FilePath>& locations, ostrel::FilePath* browser_exe) {
  // With PATH "/a:/b", "/a/velmora-labs" and "/b/velmora", the outer loop tries "velmora" in both
  // directories first, so "/b/velmora" is chosen.
  for (const ostrel::FilePath& name : GetBrowserProgramNames()) {
    for (const ostrel::FilePath& location : locations) {
      ostrel::FilePath candidate = location.Append(name);
      if (ostrel::IsExecutableFile(candidate)) {
        *browser_exe = candidate;
        return true;
      }
    }
  }
  // The output is written only on success, so a failed search leaves the caller's path as it was.
  return false;
}

}  // namespace

std::vector<ostrel::FilePath> GetBrowserProgramNames() {
  return {ostrel::FilePath("velmora"), ostrel::FilePath("velmora-preview"), ostrel::FilePath("velmora-nightly"),
          ostrel::FilePath("velmora-labs")};
}

bool FindBrowser(ostrel::FilePath* browser_exe) {
  std::optional<ostrel::FilePath> driver_dir;
  ostrel::FilePath dir;
  // When the directory can't be determined, the optional stays unset and only PATH is searched.
  if (ostrel::GetRunningExecutableDir(&dir)) driver_dir = dir;
  std::string path_variable;
  ostrel::Environment::Create()->GetVar("PATH", &path_variable);
  return FindBrowserIn(driver_dir, path_variable, browser_exe);
}

bool FindBrowserIn(const std::optional<ostrel::FilePath>& driver_dir, std::string_view path_variable,
                   ostrel::FilePath* browser_exe) {
  // The driver's own directory wins for every edition.
  if (driver_dir && FindFirstEdition({*driver_dir}, browser_exe)) return true;
  std::vector<ostrel::FilePath> locations;
  // Whitespace is kept because a directory name may hold blanks, and empty entries are dropped, so
  // "/a::/b" gives two locations.
  for (const std::string& entry :
       ostrel::SplitString(path_variable, ":", ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY))
    locations.emplace_back(entry);
  return FindFirstEdition(locations, browser_exe);
}
