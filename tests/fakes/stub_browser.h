/*
 * Gives test doubles a complete Browser to derive from, so that each one overrides just the calls
 * its test needs. Operations that return a Status answer StubFailure, which makes an unexpected
 * call show up as an error, while plain queries answer false, an empty string or the stored
 * BrowserInfo.
 */
#ifndef TESTS_FAKES_STUB_BROWSER_H_
#define TESTS_FAKES_STUB_BROWSER_H_

#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/stub_failure.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"

// A browser whose every operation fails, with an empty BrowserInfo unless a
// double fills it in; test doubles override what they use.
class StubBrowser : public Browser {
 public:
  Status GetAsDesktop(DesktopBrowser** /*desktop*/) override { return StubFailure(); }
  // Returns a reference to the member, so what a double writes into browser_info_ later is seen by
  // callers that already hold it.
  const BrowserInfo& GetBrowserInfo() const override { return browser_info_; }
  bool HasCrashedWebView() override { return false; }
  Status GetWebViewIdForFirstTab(std::string* /*web_view_id*/, bool /*w3c*/) override { return StubFailure(); }
  // Out parameters are left untouched on failure, here and in the other operations, so a caller
  // has to check the status before reading them.
  Status GetWebViewIds(std::vector<std::string>* /*web_view_ids*/, bool /*w3c*/) override { return StubFailure(); }
  Status GetWebViewById(const std::string& /*id*/, WebView** /*web_view*/) override { return StubFailure(); }
  Status NewWindow(const std::string& /*target_id*/, WindowType /*type*/, std::string* /*new_window_id*/) override {
    return StubFailure();
  }
  Status GetWindowRect(const std::string& /*target_id*/, WindowRect* /*rect*/) override { return StubFailure(); }
  Status SetWindowRect(const std::string& /*target_id*/, const ostrel::DictionaryValue& /*params*/) override {
    return StubFailure();
  }
  Status MaximizeWindow(const std::string& /*target_id*/) override { return StubFailure(); }
  Status MinimizeWindow(const std::string& /*target_id*/) override { return StubFailure(); }
  Status FullscreenWindow(const std::string& /*target_id*/) override { return StubFailure(); }
  Status CloseWebView(const std::string& /*id*/) override { return StubFailure(); }
  Status ActivateWebView(const std::string& /*id*/) override { return StubFailure(); }
  Status SetAcceptInsecureCerts() override { return StubFailure(); }
  Status SetPermission(std::unique_ptr<ostrel::DictionaryValue> /*permission_descriptor*/,
                       PermissionState /*desired_state*/, bool /*one_realm*/, WebView* /*current_view*/) override {
    return StubFailure();
  }
  std::string GetOperatingSystemName() override { return std::string(); }
  bool IsMobileEmulationEnabled() const override { return false; }
  bool HasTouchScreen() const override { return false; }
  std::string GetPageLoadStrategy() override { return std::string(); }
  // Does not go through QuitImpl: a double that overrides only one of the two leaves the other
  // failing.
  Status Quit() override { return StubFailure(); }

 protected:
  Status QuitImpl() override { return StubFailure(); }

 public:
  Status GetWindow(const std::string& /*target_id*/, Window* /*window*/) override { return StubFailure(); }

 protected:
  // Protected rather than private so that a double can fill it in directly; GetBrowserInfo then
  // needs no override.
  BrowserInfo browser_info_;
};

#endif  // TESTS_FAKES_STUB_BROWSER_H_
