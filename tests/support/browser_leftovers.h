#ifndef TESTS_SUPPORT_BROWSER_LEFTOVERS_H_
#define TESTS_SUPPORT_BROWSER_LEFTOVERS_H_

#include "gtest/gtest.h"
#include "ostrel/base/files/file_path.h"

// Success once no live process runs with the profile `user_data_dir` (the
// browser and its helpers) and the profile is gone from disk; waits a few
// seconds for helpers that end after the browser.
testing::AssertionResult BrowserAndProfileAreGone(const ostrel::FilePath& user_data_dir);

// Success when `temp_dir` holds no temporary profile of the driver's
// (".Velmora.*") and no directory that the browser keeps beside one
// ("org.chromium.Chromium.*", which it removes only on a clean exit). The
// browser's other temporary files are not the driver's to delete.
testing::AssertionResult NoProfileOrSingletonDirectoryIn(const ostrel::FilePath& temp_dir);

#endif  // TESTS_SUPPORT_BROWSER_LEFTOVERS_H_
