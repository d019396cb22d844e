#ifndef VELMORADRIVER_HALVEX_BROWSER_IMPL_H_
#define VELMORADRIVER_HALVEX_BROWSER_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/status.h"

class DevToolsClient;
class DevToolsEventListener;
class DevToolsHttpClient;
class WebViewInfoList;

// What every browser reached over DevTools shares: the DevTools HTTP client,
// the browser-wide client, the web views of the tracked targets, the
// session's DevTools listeners, and the page load strategy of new web views.
// The kinds of browser derive from it and add their own shutdown.
class BrowserImpl : public Browser {
 public:
  // `browser_wide_client` talks to the browser target, not to a page;
  // `devtools_event_listeners` are added to the client of every web view made
  // here, in their order. `page_load_strategy` must not be empty.
  BrowserImpl(std::unique_ptr<DevToolsHttpClient> http_client, std::unique_ptr<DevToolsClient> browser_wide_client,
              std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
              const std::string& page_load_strategy);
  BrowserImpl(const BrowserImpl&) = delete;
  BrowserImpl& operator=(const BrowserImpl&) = delete;
  ~BrowserImpl() override;

  // Browser:
  Status GetAsDesktop(DesktopBrowser** desktop) override;
  const BrowserInfo& GetBrowserInfo() const override;
  bool HasCrashedWebView() override;
  Status GetWebViewIdForFirstTab(std::string* web_view_id, bool w3c) override;
  Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool w3c) override;
  Status GetWebViewById(const std::string& id, WebView** web_view) override;
  Status NewWindow(const std::string& target_id, WindowType type, std::string* new_window_id) override;
  Status GetWindowRect(const std::string& target_id, WindowRect* rect) override;
  Status SetWindowRect(const std::string& target_id, const ostrel::DictionaryValue& params) override;
  Status MaximizeWindow(const std::string& target_id) override;
  Status MinimizeWindow(const std::string& target_id) override;
  Status FullscreenWindow(const std::string& target_id) override;
  Status CloseWebView(const std::string& id) override;
  Status ActivateWebView(const std::string& id) override;
  Status SetAcceptInsecureCerts() override;
  Status SetPermission(std::unique_ptr<ostrel::DictionaryValue> permission_descriptor, PermissionState desired_state,
                       bool one_realm, WebView* current_view) override;
  bool IsMobileEmulationEnabled() const override;
  bool HasTouchScreen() const override;
  std::string GetPageLoadStrategy() override;
  Status Quit() override;
  Status GetWindow(const std::string& target_id, Window* window) override;

 protected:
  // Drops the views whose targets are gone or became inactive background
  // pages, then tracks the new window targets of `views_info`, which was
  // just read from json/list.
  void UpdateWebViews(const WebViewInfoList& views_info, bool w3c);
  // Re-reads the state and bounds of `window_id` into `window`.
  Status GetWindowBounds(int window_id, Window* window);
  // Brings the window to the state and bounds of `bounds` ("windowState",
  // "left", "top", "width", "height"), leaving a special state first and
  // checking that a state change took effect. `window` holds what was read
  // back last.
  Status SetWindowBounds(Window* window, const std::string& target_id, std::unique_ptr<ostrel::DictionaryValue> bounds);

  // True once Quit succeeded.
  bool quit() const { return quit_; }
  DevToolsHttpClient* devtools_http_client() const { return devtools_http_client_.get(); }
  DevToolsClient* browser_wide_client() const { return browser_wide_client_.get(); }

 private:
  // Gets the window of `target_id` into the state `desired_state` unless it
  // is there already.
  Status ChangeWindowState(const std::string& target_id, const std::string& desired_state);
  // Sizes the window to the screen's available area, for a browser that does
  // not maximize on request.
  Status MaximizeToScreenSize(Window* window, const std::string& target_id);

  bool quit_ = false;
  std::unique_ptr<DevToolsHttpClient> devtools_http_client_;
  std::unique_ptr<DevToolsClient> browser_wide_client_;
  // In the order the targets were first tracked.
  std::vector<std::unique_ptr<WebView>> web_views_;
  std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners_;
  const std::string page_load_strategy_;
};

#endif  // VELMORADRIVER_HALVEX_BROWSER_IMPL_H_
