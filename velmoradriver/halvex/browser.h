#ifndef VELMORADRIVER_HALVEX_BROWSER_H_
#define VELMORADRIVER_HALVEX_BROWSER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

class DesktopBrowser;
class WebView;
struct BrowserInfo;

// A browser window as the browser reports it.
struct Window {
  int32_t id = 0;
  // "normal", "maximized", "minimized" or "fullscreen"; empty on Android.
  std::string state;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

enum class WindowType { kWindow = 0, kTab = 1 };

enum class PermissionState { kGranted = 0, kDenied = 1, kPrompt = 2 };

// The one running browser a session drives: desktop, Android, remote or
// replay. Used only on the session's thread.
class Browser {
 public:
  virtual ~Browser() = default;

  // The desktop view of this browser, for callers that need its own
  // operations; an error for the other kinds.
  virtual Status GetAsDesktop(DesktopBrowser** desktop) = 0;
  virtual const BrowserInfo* GetBrowserInfo() const = 0;
  virtual bool HasCrashedWebView() = 0;
  virtual Status GetWebViewIdForFirstTab(std::string* web_view_id, bool w3c) = 0;
  // Refreshes the tracked web views from the browser's target list.
  virtual Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool w3c) = 0;
  // The pointer stays valid until the view leaves the tracked list.
  virtual Status GetWebViewById(const std::string& id, WebView** web_view) = 0;
  virtual Status NewWindow(const std::string& target_id, WindowType type, std::string* new_window_id) = 0;
  virtual Status GetWindowRect(const std::string& target_id, WindowRect* rect) = 0;
  virtual Status SetWindowRect(const std::string& target_id, const ostrel::DictionaryValue& params) = 0;
  virtual Status MaximizeWindow(const std::string& target_id) = 0;
  virtual Status MinimizeWindow(const std::string& target_id) = 0;
  virtual Status FullscreenWindow(const std::string& target_id) = 0;
  virtual Status CloseWebView(const std::string& id) = 0;
  virtual Status ActivateWebView(const std::string& id) = 0;
  virtual Status SetAcceptInsecureCerts() = 0;
  virtual Status SetPermission(std::unique_ptr<ostrel::DictionaryValue> permission_descriptor,
                               PermissionState desired_state, bool one_realm, WebView* current_view) = 0;
  virtual std::string GetOperatingSystemName() = 0;
  virtual bool IsMobileEmulationEnabled() const = 0;
  virtual bool HasTouchScreen() const = 0;
  virtual std::string GetPageLoadStrategy() = 0;
  // Shuts the browser down through QuitImpl.
  virtual Status Quit() = 0;

 protected:
  // The kind's own shutdown.
  virtual Status QuitImpl() = 0;

 public:
  virtual Status GetWindow(const std::string& target_id, Window* window) = 0;
};

#endif  // VELMORADRIVER_HALVEX_BROWSER_H_
