#ifndef TESTS_SUPPORT_HEADLESS_BROWSER_H_
#define TESTS_SUPPORT_HEADLESS_BROWSER_H_

#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/process/process.h"

// The real browser for tests that need one: headless, with a new empty
// profile and a DevTools port of its own. The binary is $VELMORA_TEST_BROWSER,
// or "chromium" on PATH. It reports itself as Halvex in its user agent, so the
// driver recognises it. Destroying the object ends the browser and deletes
// its profile.
class HeadlessBrowser {
 public:
  HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;
  ~HeadlessBrowser();

  // Starts the browser and waits for its DevTools port. A failure carries the
  // reason; tests assert on it, so a missing browser fails them.
  testing::AssertionResult Start();

  // The DevTools HTTP port on 127.0.0.1.
  int port() const { return port_; }
  // "ws://127.0.0.1:<port>/devtools/browser/<id>".
  const std::string& browser_websocket_url() const { return browser_websocket_url_; }
  // The browser's four-part version, such as "120.0.6099.224".
  const std::string& version() const { return version_; }
  const std::string& user_agent() const { return user_agent_; }
  const ostrel::FilePath& user_data_dir() const { return profile_.GetPath(); }

  // Hand the browser over to a test that ends it itself: its process (started
  // in a process group of its own), and its profile, which this object then
  // no longer deletes.
  ostrel::Process TakeProcess() { return std::move(process_); }
  ostrel::FilePath TakeUserDataDir() { return profile_.Take(); }

 private:
  testing::AssertionResult WaitForDevToolsActivePort();

  ostrel::OwnedTempDir profile_;
  ostrel::Process process_;
  int port_ = 0;
  std::string browser_websocket_url_;
  std::string version_;
  std::string user_agent_;
};

#endif  // TESTS_SUPPORT_HEADLESS_BROWSER_H_
