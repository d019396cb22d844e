#ifndef TESTS_FAKES_WINDOWS_BROWSER_H_
#define TESTS_FAKES_WINDOWS_BROWSER_H_

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "tests/fakes/dialog_web_view.h"
#include "tests/fakes/stub_browser.h"
#include "velmoradriver/halvex/window.h"

// A browser of DialogWebViews, for the tests of the window and session
// commands: it lists, finds, closes and activates its windows, quits, and
// keeps one window rect for every window. A closed window is no longer
// listed or found, but lives on for the test to inspect.
class WindowsBrowser : public StubBrowser {
 public:
  // Adds a window with the id given; the browser owns it.
  DialogWebView* AddWindow(const std::string& id) {
    windows_.push_back(std::make_unique<DialogWebView>(id));
    return windows_.back().get();
  }

  Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool /*w3c*/) override {
    web_view_ids->clear();
    for (const auto& window : windows_) {
      if (!IsClosed(window->GetId())) web_view_ids->push_back(window->GetId());
    }
    return Status(kOk);
  }
  Status GetWebViewById(const std::string& id, WebView** web_view) override {
    auto it = Find(id);
    if (it == windows_.end()) return Status(kUnknownError, "web view not found");
    *web_view = it->get();
    return Status(kOk);
  }
  Status CloseWebView(const std::string& id) override {
    auto it = Find(id);
    if (it == windows_.end()) return Status(kUnknownError, "web view not found");
    closed.push_back(id);
    return Status(kOk);
  }
  Status ActivateWebView(const std::string& id) override {
    activated.push_back(id);
    return Status(kOk);
  }
  Status GetWindowRect(const std::string& /*target_id*/, WindowRect* out) override {
    *out = rect;
    return Status(kOk);
  }
  Status SetWindowRect(const std::string& /*target_id*/, const ostrel::DictionaryValue& params) override {
    rects_set.push_back(std::move(*params.DeepCopy()));
    return Status(kOk);
  }
  bool IsMobileEmulationEnabled() const override { return mobile_emulation; }
  Status Quit() override {
    ++quit_calls;
    return QuitImpl();
  }

  std::vector<std::string> closed;
  std::vector<std::string> activated;
  WindowRect rect;
  std::vector<ostrel::DictionaryValue> rects_set;
  bool mobile_emulation = false;
  int quit_calls = 0;

 protected:
  Status QuitImpl() override { return Status(kOk); }

 private:
  bool IsClosed(const std::string& id) const { return std::find(closed.begin(), closed.end(), id) != closed.end(); }

  // The open window with that id, or the end.
  std::vector<std::unique_ptr<DialogWebView>>::iterator Find(const std::string& id) {
    if (IsClosed(id)) return windows_.end();
    return std::find_if(windows_.begin(), windows_.end(), [&id](const auto& window) { return window->GetId() == id; });
  }

  std::vector<std::unique_ptr<DialogWebView>> windows_;
};

#endif  // TESTS_FAKES_WINDOWS_BROWSER_H_
