#ifndef VELMORADRIVER_HALVEX_BROWSER_H_
#define VELMORADRIVER_HALVEX_BROWSER_H_

#include <memory>
#include <string>
#include <vector>

#include "velmoradriver/halvex/window.h"
#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

class DesktopBrowser;
class WebView;
struct BrowserInfo;

// The one running browser a session drives: desktop, Android, remote or
// replay. Used only on the session's thread.
class Browser {
 public:
  virtual ~Browser() = default;

  // The desktop view of this browser, for callers that need its own
  // operations; an error for the other kinds.
  virtual Status GetAsDesktop(DesktopBrowser** desktop) = 0;
  // What the browser reported on json/version.
  virtual const BrowserInfo& GetBrowserInfo() const = 0;
  virtual bool HasCrashedWebView() = 0;
  virtual Status GetWebViewIdForFirstTab(std::string* web_view_id, bool w3c) = 0;
  // Refreshes the tracked web views from the browser's target list.
  virtual Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool w3c) = 0;
  // The pointer stays valid until the view leaves the tracked list.
  virtual Status GetWebViewById(const std::string& id, WebView** web_view) = 0;
  // Opens about:blank in the background, beside the window of `target_id`.
  // The new target is tracked from the next GetWebViewIds.
  virtual Status NewWindow(const std::string& target_id, WindowType type, std::string* new_window_id) = 0;
  virtual Status GetWindowRect(const std::string& target_id, WindowRect* rect) = 0;
  // "x" and "y" move the window, "width" and "height" resize it; a pair
  // that is not complete is left out.
  virtual Status SetWindowRect(const std::string& target_id, const ostrel::DictionaryValue& params) = 0;
  virtual Status MaximizeWindow(const std::string& target_id) = 0;
  virtual Status MinimizeWindow(const std::string& target_id) = 0;
  virtual Status FullscreenWindow(const std::string& target_id) = 0;
  // Waits until the browser no longer lists the target.
  virtual Status CloseWebView(const std::string& id) = 0;
  virtual Status ActivateWebView(const std::string& id) = 0;
  // From now on the browser ignores certificate errors.
  virtual Status SetAcceptInsecureCerts() = 0;
  // Sets the permission for the origin of `current_view`'s page; `one_realm`
  // is accepted and ignored.
  virtual Status SetPermission(std::unique_ptr<ostrel::DictionaryValue> permission_descriptor,
                               PermissionState desired_state, bool one_realm, WebView* current_view) = 0;
  virtual std::string GetOperatingSystemName() = 0;
  virtual bool IsMobileEmulationEnabled() const = 0;
  virtual bool HasTouchScreen() const = 0;
  virtual std::string GetPageLoadStrategy() = 0;
  // Shuts the browser down through QuitImpl; only a successful quit counts
  // as quit.
  virtual Status Quit() = 0;

 protected:
  // The kind's own shutdown.
  virtual Status QuitImpl() = 0;

 public:
  // The window that holds the target, with its state and bounds.
  virtual Status GetWindow(const std::string& target_id, Window* window) = 0;
};

#endif  // VELMORADRIVER_HALVEX_BROWSER_H_
