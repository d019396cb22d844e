#ifndef VELMORADRIVER_USER_DATA_DIR_H_
#define VELMORADRIVER_USER_DATA_DIR_H_

#include <string_view>

#include "ostrel/base/files/file_path.h"
#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

// Writes the default profile's "Preferences", the "Local State" and the
// "First Run" marker into `user_data_dir`. Files already there are kept and
// the given values (either may be null) merged over them; otherwise the
// built-in templates are the start.
Status PrepareUserDataDir(const ostrel::FilePath& user_data_dir, const ostrel::DictionaryValue* custom_prefs,
                          const ostrel::DictionaryValue* custom_local_state);

// Writes `template_string` (a JSON object) with `custom_prefs` (may be null)
// stored at their dotted paths to `path`. The file is replaced whole or not
// at all.
Status WritePrefsFile(std::string_view template_string, const ostrel::DictionaryValue* custom_prefs,
                      const ostrel::FilePath& path);

#endif  // VELMORADRIVER_USER_DATA_DIR_H_
