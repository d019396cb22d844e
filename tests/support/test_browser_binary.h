#ifndef TESTS_SUPPORT_TEST_BROWSER_BINARY_H_
#define TESTS_SUPPORT_TEST_BROWSER_BINARY_H_

#include <string>
#include <vector>

#include "gtest/gtest.h"

// The real browser's executable: $VELMORA_TEST_BROWSER, or "chromium" on
// PATH.
testing::AssertionResult FindTestBrowser(std::string* browser);

// The four-part version that `browser --version` prints, such as
// "120.0.6099.224".
testing::AssertionResult ReadBrowserVersion(const std::string& browser, std::string* version);

// A user agent carrying "Halvex/<version>", by which the driver recognises
// the test browser as one of its own.
std::string HalvexUserAgent(const std::string& version);

// The words to put before a browser's command line so that the browser ends
// with the test process even when the test crashes or is killed, where no
// destructor runs; empty where the system has no such wrapper.
std::vector<std::string> DieWithTestWrapper();

#endif  // TESTS_SUPPORT_TEST_BROWSER_BINARY_H_
