#ifndef VELMORADRIVER_HALVEX_WEB_VIEW_IMPL_H_
#define VELMORADRIVER_HALVEX_WEB_VIEW_IMPL_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/status.h"

class CastTracker;
class DevToolsClient;
class DomTracker;
class DownloadDirectoryOverrideManager;
class GeolocationOverrideManager;
class HeapSnapshotTaker;
class NetworkConditionsOverrideManager;
class PageLoadStrategy;
class WebViewHolder;
struct BrowserInfo;
struct DeviceMetrics;

// A web view over one DevTools target: a page, a child frame target or a
// service worker. It owns the target's client and the listeners that keep the
// page's state.
class WebViewImpl : public WebView {
 public:
  // A page view, or with a parent a child frame view. `device_metrics` may be
  // null; `page_load_strategy` is "normal", "eager" or "none".
  WebViewImpl(const std::string& id, bool w3c, WebViewImpl* parent, const BrowserInfo* browser_info,
              std::unique_ptr<DevToolsClient> client, const DeviceMetrics* device_metrics,
              const std::string& page_load_strategy);
  // A service-worker view: no trackers or managers at all.
  WebViewImpl(const std::string& id, bool w3c, WebViewImpl* parent, const BrowserInfo* browser_info,
              std::unique_ptr<DevToolsClient> client);
  WebViewImpl(const WebViewImpl&) = delete;
  WebViewImpl& operator=(const WebViewImpl&) = delete;
  ~WebViewImpl() override;

  // The view of a frame target attached under `session_id` on the parent's
  // socket. The parent's client must be a DevToolsClientImpl.
  static std::unique_ptr<WebViewImpl> CreateChild(WebViewImpl* parent, const std::string& session_id,
                                                  const std::string& target_id);

  WebViewImpl* GetParent() const { return parent_; }
  bool IsLocked() const { return is_locked_; }
  bool IsDetached() const { return is_detached_; }
  // The target went away while the view was locked.
  void SetDetached();

  // The condition of the navigation wait.
  Status IsNotPendingNavigation(const std::string& frame_id, const Timeout* timeout, bool* is_not_pending);

  // WebView:
  bool IsServiceWorker() const override;
  std::string GetId() override;
  bool WasCrashed() override;
  Status ConnectIfNecessary() override;
  Status SetUpDevTools() override;
  Status HandleReceivedEvents() override;
  Status GetUrl(std::string* url) override;
  Status Load(const std::string& url, const Timeout* timeout) override;
  Status Reload(const Timeout* timeout) override;
  Status Freeze(const Timeout* timeout) override;
  Status Resume(const Timeout* timeout) override;
  Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) override;
  Status SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                  int client_command_id) override;
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override;
  Status TraverseHistory(int delta, const Timeout* timeout) override;
  Status RestoreWhenPageAnswers(ostrel::OnceCallback<Status()> restore) override;
  Status EvaluateScript(const std::string& frame, const std::string& expression, bool await_promise,
                        std::unique_ptr<ostrel::Value>* result) override;
  Status CallFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override;
  Status CallAsyncFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                           const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) override;
  Status CallUserAsyncFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                               const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) override;
  Status CallUserSyncScript(const std::string& frame, const std::string& script, const ostrel::ListValue& args,
                            const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result) override;
  Status GetFrameByFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                            std::string* out_frame) override;
  Status DispatchMouseEvents(const std::vector<MouseEvent>& events, const std::string& frame,
                             bool async_dispatch_events) override;
  Status DispatchTouchEvent(const TouchEvent& event, bool async_dispatch_events) override;
  Status DispatchTouchEvents(const std::vector<TouchEvent>& events, bool async_dispatch_events) override;
  Status DispatchTouchEventWithMultiPoints(const std::vector<TouchEvent>& events, bool async_dispatch_events) override;
  Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool async_dispatch_events) override;
  Status GetCookies(std::unique_ptr<ostrel::ListValue>* cookies, const std::string& current_page_url) override;
  Status DeleteCookie(const std::string& name, const std::string& url, const std::string& domain,
                      const std::string& path) override;
  Status AddCookie(const std::string& name, const std::string& url, const std::string& value, const std::string& domain,
                   const std::string& path, const std::string& same_site, bool secure, bool http_only,
                   double expiry) override;
  Status WaitForPendingNavigations(const std::string& frame, const Timeout& timeout,
                                   bool stop_load_on_timeout) override;
  Status IsPendingNavigation(const Timeout* timeout, bool* is_pending) override;
  JavaScriptDialogManager* GetJavaScriptDialogManager() override;
  MobileEmulationOverrideManager* GetMobileEmulationOverrideManager() const override;
  Status OverrideGeolocation(const Geoposition& geoposition) override;
  Status OverrideNetworkConditions(const NetworkConditions& network_conditions) override;
  Status OverrideDownloadDirectoryIfNeeded(const std::string& download_directory) override;
  Status CaptureScreenshot(std::string* screenshot, const ostrel::DictionaryValue& params) override;
  Status PrintToPDF(const ostrel::DictionaryValue& params, std::string* pdf) override;
  Status SetFileInputFiles(const std::string& frame, const ostrel::DictionaryValue& element,
                           const std::vector<ostrel::FilePath>& files, bool append) override;
  Status TakeHeapSnapshot(std::unique_ptr<ostrel::Value>* snapshot) override;
  Status StartProfile() override;
  Status EndProfile(std::unique_ptr<ostrel::Value>* profile_data) override;
  Status SynthesizeTapGesture(int x, int y, int tap_count, bool is_long_press) override;
  Status SynthesizeScrollGesture(int x, int y, int x_offset, int y_offset) override;
  bool IsNonBlocking() const override;
  bool IsFrameTarget(const std::string& frame) override;
  FrameTracker* GetFrameTracker() const override;
  std::unique_ptr<ostrel::Value> GetCastSinks() override;
  std::unique_ptr<ostrel::Value> GetCastIssueMessage() override;
  void SetFrame(const std::string& new_frame_id) override;
  Status GetNodeIdByElement(const std::string& frame, const ostrel::DictionaryValue& element, int* node_id) override;

 private:
  friend class WebViewHolder;

  // Takes the client's ownership, and has the client hold this view while it
  // dispatches one of its messages.
  void BecomeOwnerOfClient();
  // The strategy that judges this view's navigations: its own, or that of the
  // nearest ancestor with one; null for a service worker.
  PageLoadStrategy* GetPageLoadStrategy() const;
  Status TraverseHistoryWithJavaScript(int delta);
  // Until the next navigation wait ends: the navigation about to be sent
  // leaves the page even if it asks to confirm.
  void AcceptLeavePrompts();
  Status GetExecutionContextIdForFrame(const std::string& frame, int* context_id);
  CastTracker* GetCastTracker();
  // Frame routing: when a child view owns `frame`, what `operation` gives on
  // that view while it is held, or kTargetFrameDetached when its target went
  // away; nothing when the operation belongs here.
  std::optional<Status> RunInChildFrameView(const std::string& frame,
                                            const std::function<Status(WebViewImpl* owner)>& operation);
  Status EvaluateScriptWithTimeout(const std::string& frame, const std::string& expression,
                                   const ostrel::TimeDelta& timeout, bool await_promise,
                                   std::unique_ptr<ostrel::Value>* result);
  Status CallFunctionWithTimeout(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                                 const ostrel::TimeDelta& timeout, std::unique_ptr<ostrel::Value>* result);
  Status CallAsyncFunctionInternal(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                                   bool is_user_supplied, const ostrel::TimeDelta& timeout,
                                   std::unique_ptr<ostrel::Value>* result);

  const std::string id_;
  const bool w3c_;
  const BrowserInfo* browser_info_;
  bool is_locked_ = false;
  bool is_detached_ = false;
  WebViewImpl* parent_;
  std::unique_ptr<DevToolsClient> client_;
  std::unique_ptr<DomTracker> dom_tracker_;
  std::unique_ptr<FrameTracker> frame_tracker_;
  std::unique_ptr<JavaScriptDialogManager> dialog_manager_;
  std::unique_ptr<PageLoadStrategy> navigation_tracker_;
  std::unique_ptr<MobileEmulationOverrideManager> mobile_emulation_override_manager_;
  std::unique_ptr<GeolocationOverrideManager> geolocation_override_manager_;
  std::unique_ptr<NetworkConditionsOverrideManager> network_conditions_override_manager_;
  std::unique_ptr<DownloadDirectoryOverrideManager> download_directory_override_manager_;
  std::unique_ptr<HeapSnapshotTaker> heap_snapshot_taker_;
  std::unique_ptr<CastTracker> cast_tracker_;
  const bool is_service_worker_;
};

#endif  // VELMORADRIVER_HALVEX_WEB_VIEW_IMPL_H_
