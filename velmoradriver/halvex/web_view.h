#ifndef VELMORADRIVER_HALVEX_WEB_VIEW_H_
#define VELMORADRIVER_HALVEX_WEB_VIEW_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/base/files/file_path.h"
#include "ostrel/base/time.h"
#include "velmoradriver/status.h"
#include "velmoradriver/ui_events.h"

namespace ostrel {
class DictionaryValue;
class ListValue;
class Value;
}  // namespace ostrel

class FrameTracker;
class JavaScriptDialogManager;
class MobileEmulationOverrideManager;
class Timeout;
struct Geoposition;
struct NetworkConditions;

// The driver's handle on one DevTools target that commands act on: a page, a
// child frame target or a service worker. A frame argument is a DevTools frame
// id; the empty string means the view's own main frame. A value handed out
// through an owned pointer replaces whatever the pointer held.
class WebView {
 public:
  virtual ~WebView() = default;

  virtual bool IsServiceWorker() const = 0;
  // The DevTools target id.
  virtual std::string GetId() = 0;
  virtual bool WasCrashed() = 0;
  virtual Status ConnectIfNecessary() = 0;
  virtual Status SetUpDevTools() = 0;
  virtual Status HandleReceivedEvents() = 0;
  virtual Status GetUrl(std::string* url) = 0;
  virtual Status Load(const std::string& url, const Timeout* timeout) = 0;
  virtual Status Reload(const Timeout* timeout) = 0;
  virtual Status Freeze(const Timeout* timeout) = 0;
  virtual Status Resume(const Timeout* timeout) = 0;
  virtual Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) = 0;
  // Passes on a command of a client's own WebSocket under its (negative) id.
  virtual Status SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                          int client_command_id) = 0;
  virtual Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                         std::unique_ptr<ostrel::Value>* value) = 0;
  virtual Status TraverseHistory(int delta, const Timeout* timeout) = 0;
  // Runs `restore`, which puts back what the driver changed on the page, at
  // once when the page can answer; otherwise, as behind a dialog, before the
  // first command after the dialog is gone and what it held back has been
  // answered (an answer still on its way could undo the restore).
  virtual Status RestoreWhenPageAnswers(ostrel::OnceCallback<Status()> restore) = 0;

  virtual Status EvaluateScript(const std::string& frame, const std::string& expression, bool await_promise,
                                std::unique_ptr<ostrel::Value>* result) = 0;
  virtual Status CallFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                              std::unique_ptr<ostrel::Value>* result) = 0;
  virtual Status CallAsyncFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                                   const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) = 0;
  virtual Status CallUserAsyncFunction(const std::string& frame, const std::string& function,
                                       const ostrel::ListValue& args, const ostrel::TimeDelta& timeout,
                                       std::unique_ptr<ostrel::Value>* result) = 0;
  virtual Status CallUserSyncScript(const std::string& frame, const std::string& script, const ostrel::ListValue& args,
                                    const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) = 0;
  virtual Status GetFrameByFunction(const std::string& frame, const std::string& function,
                                    const ostrel::ListValue& args, std::string* out_frame) = 0;

  virtual Status DispatchMouseEvents(const std::vector<MouseEvent>& events, const std::string& frame,
                                     bool async_dispatch_events) = 0;
  virtual Status DispatchTouchEvent(const TouchEvent& event, bool async_dispatch_events) = 0;
  virtual Status DispatchTouchEvents(const std::vector<TouchEvent>& events, bool async_dispatch_events) = 0;
  virtual Status DispatchTouchEventWithMultiPoints(const std::vector<TouchEvent>& events,
                                                   bool async_dispatch_events) = 0;
  virtual Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool async_dispatch_events) = 0;

  virtual Status GetCookies(std::unique_ptr<ostrel::ListValue>* cookies, const std::string& current_page_url) = 0;
  virtual Status DeleteCookie(const std::string& name, const std::string& url, const std::string& domain,
                              const std::string& path) = 0;
  virtual Status AddCookie(const std::string& name, const std::string& url, const std::string& value,
                           const std::string& domain, const std::string& path, const std::string& same_site,
                           bool secure, bool http_only, double expiry) = 0;

  virtual Status WaitForPendingNavigations(const std::string& frame, const Timeout& timeout,
                                           bool stop_load_on_timeout) = 0;
  virtual Status IsPendingNavigation(const Timeout* timeout, bool* is_pending) = 0;

  // Borrowed; null in a service-worker view.
  virtual JavaScriptDialogManager* GetJavaScriptDialogManager() = 0;
  virtual MobileEmulationOverrideManager* GetMobileEmulationOverrideManager() const = 0;

  virtual Status OverrideGeolocation(const Geoposition& geoposition) = 0;
  virtual Status OverrideNetworkConditions(const NetworkConditions& network_conditions) = 0;
  virtual Status OverrideDownloadDirectoryIfNeeded(const std::string& download_directory) = 0;

  virtual Status CaptureScreenshot(std::string* screenshot, const ostrel::DictionaryValue& params) = 0;
  virtual Status PrintToPDF(const ostrel::DictionaryValue& params, std::string* pdf) = 0;
  virtual Status SetFileInputFiles(const std::string& frame, const ostrel::DictionaryValue& element,
                                   const std::vector<ostrel::FilePath>& files, bool append) = 0;
  virtual Status TakeHeapSnapshot(std::unique_ptr<ostrel::Value>* snapshot) = 0;
  virtual Status StartProfile() = 0;
  virtual Status EndProfile(std::unique_ptr<ostrel::Value>* profile_data) = 0;
  virtual Status SynthesizeTapGesture(int x, int y, int tap_count, bool is_long_press) = 0;
  virtual Status SynthesizeScrollGesture(int x, int y, int x_offset, int y_offset) = 0;

  virtual bool IsNonBlocking() const = 0;
  // Whether the frame is a target of its own (has a child frame view).
  virtual bool IsFrameTarget(const std::string& frame) = 0;
  // Borrowed; null in a service-worker view.
  virtual FrameTracker* GetFrameTracker() const = 0;
  virtual std::unique_ptr<ostrel::Value> GetCastSinks() = 0;
  virtual std::unique_ptr<ostrel::Value> GetCastIssueMessage() = 0;
  // Tells the view which frame the session now targets.
  virtual void SetFrame(const std::string& new_frame_id) = 0;
  virtual Status GetNodeIdByElement(const std::string& frame, const ostrel::DictionaryValue& element, int* node_id) = 0;
};

#endif  // VELMORADRIVER_HALVEX_WEB_VIEW_H_
