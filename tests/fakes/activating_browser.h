#ifndef TESTS_FAKES_ACTIVATING_BROWSER_H_
#define TESTS_FAKES_ACTIVATING_BROWSER_H_

#include <string>
#include <vector>

#include "tests/fakes/stub_browser.h"

// A browser that records the ids of the web views it is asked to activate.
class ActivatingBrowser : public StubBrowser {
 public:
  Status ActivateWebView(const std::string& id) override {
    activated.push_back(id);
    return Status(kOk);
  }

  std::vector<std::string> activated;
};

#endif  // TESTS_FAKES_ACTIVATING_BROWSER_H_
