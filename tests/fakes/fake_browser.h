#ifndef TESTS_FAKES_FAKE_BROWSER_H_
#define TESTS_FAKES_FAKE_BROWSER_H_

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "tests/fakes/stub_browser.h"
#include "velmoradriver/status.h"

// How a FakeBrowser behaves.
struct FakeBrowserConfig {
  bool crashed = false;
  std::vector<std::string> web_view_ids = {"window-1"};
  // When set, listing the web views fails with it.
  std::optional<Status> web_view_ids_failure;
  Status quit_result = Status(kOk);
  std::string browser_name = "halvex";
  std::string browser_version = "94.0.1.2";
  // Counts the calls of Quit when not null; not owned.
  std::atomic<int>* quit_calls = nullptr;
};

// A browser for the tests of the command runner and of whole session lives:
// it reports a crash, lists its web views or fails to, and quits or fails to,
// as configured.
class FakeBrowser : public StubBrowser {
 public:
  explicit FakeBrowser(const FakeBrowserConfig& config);

  bool HasCrashedWebView() override { return config_.crashed; }
  Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool w3c) override;
  Status Quit() override;

 protected:
  Status QuitImpl() override { return config_.quit_result; }

 private:
  const FakeBrowserConfig config_;
};

#endif  // TESTS_FAKES_FAKE_BROWSER_H_
