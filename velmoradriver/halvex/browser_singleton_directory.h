#ifndef VELMORADRIVER_HALVEX_BROWSER_SINGLETON_DIRECTORY_H_
#define VELMORADRIVER_HALVEX_BROWSER_SINGLETON_DIRECTORY_H_

#include "ostrel/base/files/file_path.h"

// The browser keeps the socket and cookie by which a second start would find
// it in a directory of its own in the temporary directory, linked from the
// profile, and removes it only on a clean exit. Removes that directory when it
// lies in the temporary directory that holds the profile and holds nothing but
// those files. Call it only for a profile made for this browser.
void RemoveSingletonDirectory(const ostrel::FilePath& user_data_dir);

#endif  // VELMORADRIVER_HALVEX_BROWSER_SINGLETON_DIRECTORY_H_
