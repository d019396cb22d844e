/*
 * Drives one DevTools target by sending commands over the view's client and by asking trackers and
 * managers built on that client about the page. A navigation takes two steps: Load, Reload or
 * TraverseHistory sends the command, then WaitForPendingNavigations handles events until the load
 * strategy reports nothing pending. A page view holds that strategy, and child frame views find it
 * through their parents. Service worker views have no trackers or managers, which is why many
 * methods test those pointers for null. Navigations switch on the acceptance of leave prompts, and
 * the wait that follows switches it off.
 */
#include "velmoradriver/halvex/web_view_impl.h"

#include <memory>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_util.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/cast_tracker.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/dom_tracker.h"
#include "velmoradriver/halvex/download_directory_override_manager.h"
#include "velmoradriver/halvex/frame_tracker.h"
#include "velmoradriver/halvex/geolocation_override_manager.h"
#include "velmoradriver/halvex/heap_snapshot_taker.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/halvex/network_conditions_override_manager.h"
#include "velmoradriver/halvex/page_load_strategy.h"
#include "velmoradriver/halvex/web_view_holder.h"
#include "velmoradriver/net/timeout.h"

namespace {

// How long the wait goes on after a load that took too long was stopped.
constexpr ostrel::TimeDelta kStopLoadingWait = ostrel::TimeDelta::FromSeconds(10);

ostrel::DictionaryValue StringParams(const std::string& key, const std::string& value) {
  ostrel::DictionaryValue params;
  params.SetString(key, value);
  return params;
}

Status SetLifecycleState(DevToolsClient* client, const std::string& state, const Timeout* timeout) {
  return client->SendCommandWithTimeout("Page.setWebLifecycleState", StringParams("state", state), timeout);
}

}  // namespace

// The client is moved into client_ first, so everything after it must use client_ and not the
// emptied parameter. This relies on the header declaring client_ ahead of the trackers and
// managers: members are built in declaration order and destroyed in reverse, so the client also
// outlives the objects that hold its raw pointer.
WebViewImpl::WebViewImpl(const std::string& id, bool w3c, WebViewImpl* parent, const BrowserInfo* browser_info,
                         std::unique_ptr<DevToolsClient> client, const DeviceMetrics* device_metrics,
                         const std::string& page_load_strategy)
    : id_(id),
      w3c_(w3c),
      browser_info_(browser_info),
      parent_(parent),
      client_(std::move(client)),
      dom_tracker_(std::make_unique<DomTracker>(client_.get())),
      frame_tracker_(std::make_unique<FrameTracker>(client_.get(), this)),
      dialog_manager_(std::make_unique<JavaScriptDialogManager>(client_.get())),
      mobile_emulation_override_manager_(
          std::make_unique<MobileEmulationOverrideManager>(client_.get(), device_metrics)),
      geolocation_override_manager_(std::make_unique<GeolocationOverrideManager>(client_.get())),
      network_conditions_override_manager_(std::make_unique<NetworkConditionsOverrideManager>(client_.get())),
      heap_snapshot_taker_(std::make_unique<HeapSnapshotTaker>(client_.get())),
      is_service_worker_(false) {
  // Stays null for a browser that is not headless, and OverrideDownloadDirectoryIfNeeded then
  // succeeds without doing anything.
  if (browser_info->is_headless) {
    download_directory_override_manager_ = std::make_unique<DownloadDirectoryOverrideManager>(client_.get());
  }
  // Child frame views feed the page's strategy instead of having their own.
  if (!parent_) {
    // The strategy gets a raw pointer to the dialog manager, so dialog_manager_ must stay declared
    // before navigation_tracker_ to be destroyed after it.
    navigation_tracker_ = PageLoadStrategy::Create(page_load_strategy, client_.get(), this, dialog_manager_.get());
  }
  // Commands held back by a dialog report its text.
  if (auto* client_impl = dynamic_cast<DevToolsClientImpl*>(client_.get())) {
    // The setter exists on the concrete client class, so a view built over another kind of client
    // simply goes without this link.
    client_impl->SetDialogMessageSource(dialog_manager_.get());
  }
  BecomeOwnerOfClient();
}

// Leaves every tracker and manager null. A method that may be called on a worker has to check the
// pointer it needs before using it.
WebViewImpl::WebViewImpl(const std::string& id, bool w3c, WebViewImpl* parent, const BrowserInfo* browser_info,
                         std::unique_ptr<DevToolsClient> client)
    : id_(id),
      w3c_(w3c),
      browser_info_(browser_info),
      parent_(parent),
      client_(std::move(client)),
      is_service_worker_(true) {
  BecomeOwnerOfClient();
}

// Defined here and not in the header because the unique_ptr members need complete types to delete,
// and the header only forward-declares them.
WebViewImpl::~WebViewImpl() = default;

// The lock callback makes a WebViewHolder on this view and returns it as shared_ptr<void>, so the
// client can keep the view locked without knowing the holder's type; releasing the last reference
// still runs the holder's destructor. The callback captures a raw pointer, which works because the
// view owns the client that stores it.
void WebViewImpl::BecomeOwnerOfClient() {
  client_->SetOwner(this);
  if (auto* client_impl = dynamic_cast<DevToolsClientImpl*>(client_.get())) {
    client_impl->SetOwnerLock([this] { return std::shared_ptr<void>(std::make_shared<WebViewHolder>(this)); });
  }
}

// The child's client is built on the root client even when the parent is itself a child frame, so
// nested frames all hang directly off the root and differ by session id.
std::unique_ptr<WebViewImpl> WebViewImpl::CreateChild(WebViewImpl* parent, const std::string& session_id,
                                                      const std::string& target_id) {
  auto* root = dynamic_cast<DevToolsClientImpl*>(parent->client_->GetRootClient());
  // A root of another client type ends the process here, since no session could be built on it.
  CHECK(root);
  const bool non_blocking = parent->IsNonBlocking();
  auto child = std::make_unique<WebViewImpl>(
      target_id, parent->w3c_, parent, parent->browser_info_, std::make_unique<DevToolsClientImpl>(root, session_id),
      /*device_metrics=*/nullptr, non_blocking ? PageLoadStrategy::kNone : PageLoadStrategy::kNormal);
  if (!non_blocking) {
    // The frame's loading counts towards the page's navigations.
    WebViewImpl* page = parent;
    // Only the topmost view has a navigation tracker. For a frame inside a frame of a page, the
    // loop starts at the outer frame and takes one step to reach the page.
    while (page->parent_) {
      page = page->parent_;
    }
    // Not every strategy has to listen to events, hence the cast; one that does not is left out.
    // The child's client receives a raw pointer to the page's tracker, so the page view has to
    // outlive its children's use of it.
    if (auto* page_tracker = dynamic_cast<DevToolsEventListener*>(page->navigation_tracker_.get())) {
      child->client_->AddListener(page_tracker);
    }
  }
  return child;
}

// Marks the view and its client but destroys nothing, so calls still running on the locked view
// keep a valid object. The destruction is left to the outermost WebViewHolder.
void WebViewImpl::SetDetached() {
  is_detached_ = true;
  client_->SetDetached();
}

bool WebViewImpl::IsServiceWorker() const { return is_service_worker_; }

std::string WebViewImpl::GetId() { return id_; }

bool WebViewImpl::WasCrashed() { return client_->WasCrashed(); }

Status WebViewImpl::ConnectIfNecessary() { return client_->ConnectIfNecessary(); }

Status WebViewImpl::SetUpDevTools() { return client_->SetUpDevTools(); }

Status WebViewImpl::HandleReceivedEvents() { return client_->HandleReceivedEvents(); }

// Takes the address from the browser's navigation history, so no script has to run in the page.
// With currentIndex 1 and two entries, the second entry's url is returned.
Status WebViewImpl::GetUrl(std::string* url) {
  std::unique_ptr<ostrel::DictionaryValue> history;
  Status status = client_->SendCommandAndGetResult("Page.getNavigationHistory", ostrel::DictionaryValue(), &history);
  if (status.IsError()) {
    return status;
  }
  int current_index = 0;
  if (!history->GetInteger("currentIndex", &current_index)) {
    return Status(kUnknownError, "navigation history missing currentIndex");
  }
  const ostrel::ListValue* entries = nullptr;
  if (!history->GetList("entries", &entries)) {
    return Status(kUnknownError, "navigation history missing entries");
  }
  const ostrel::DictionaryValue* entry = nullptr;
  // The sign is tested first because a negative number would turn into a huge position when used
  // as an unsigned list index. An index past the end fails in GetDictionary.
  if (current_index < 0 || !entries->GetDictionary(current_index, &entry)) {
    return Status(kUnknownError, "navigation history missing entry");
  }
  if (!entry->GetString("url", url)) {
    return Status(kUnknownError, "navigation history entry is missing url");
  }
  return Status(kOk);
}

// A javascript: URL would run a script in the current document and load nothing to wait for, so it
// is refused before any state changes. Schemes ignore case, so "JavaScript:" is refused as well.
Status WebViewImpl::Load(const std::string& url, const Timeout* timeout) {
  if (ostrel::StartsWith(url, "javascript:", ostrel::CompareCase::INSENSITIVE_ASCII)) {
    return Status(kUnknownError, "unsupported protocol");
  }
  ostrel::DictionaryValue params = StringParams("url", url);
  AcceptLeavePrompts();
  if (IsNonBlocking()) {
    // Nobody waits for the old load or for the new one.
    client_->SendCommand("Page.stopLoading", ostrel::DictionaryValue());
    // The answer is not waited for, so a navigation that fails, for example on a refused
    // connection, is not reported by this call. The blocking path below returns the command's
    // status.
    return client_->SendCommandAndIgnoreResponse("Page.navigate", params);
  }
  return client_->SendCommandWithTimeout("Page.navigate", params, timeout);
}

// Unlike Load, this has no separate path for a non-blocking strategy: the command is sent with the
// caller's timeout in each case.
Status WebViewImpl::Reload(const Timeout* timeout) {
  ostrel::DictionaryValue params;
  params.SetBoolean("ignoreCache", false);
  AcceptLeavePrompts();
  return client_->SendCommandWithTimeout("Page.reload", params, timeout);
}

Status WebViewImpl::Freeze(const Timeout* timeout) { return SetLifecycleState(client_.get(), "frozen", timeout); }

Status WebViewImpl::Resume(const Timeout* timeout) { return SetLifecycleState(client_.get(), "active", timeout); }

Status WebViewImpl::SendCommand(const std::string& method, const ostrel::DictionaryValue& params) {
  return client_->SendCommand(method, params);
}

Status WebViewImpl::SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                             int client_command_id) {
  return client_->SendCommandFromWebSocket(method, params, client_command_id);
}

// On an error `*value` keeps what it held before; it is replaced only once the command has
// succeeded.
Status WebViewImpl::SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                            std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = client_->SendCommandAndGetResult(method, params, &result);
  if (status.IsError()) {
    return status;
  }
  *value = std::move(result);
  return Status(kOk);
}

Status WebViewImpl::TraverseHistory(int delta, const Timeout* timeout) {
  std::unique_ptr<ostrel::DictionaryValue> history;
  Status status = client_->SendCommandAndGetResult("Page.getNavigationHistory", ostrel::DictionaryValue(), &history);
  if (status.IsError()) {
    // An embedded web view may not offer the history over DevTools.
    return browser_info_->browser_name == "webview" ? TraverseHistoryWithJavaScript(delta) : status;
  }
  int current_index = 0;
  if (!history->GetInteger("currentIndex", &current_index)) {
    return Status(kUnknownError, "DevTools didn't return currentIndex");
  }
  const ostrel::ListValue* entries = nullptr;
  if (!history->GetList("entries", &entries)) {
    return Status(kUnknownError, "DevTools didn't return entries");
  }
  // The sum is made in 64 bits because currentIndex plus a large delta could overflow an int. From
  // index 1, a delta of -1 gives 0, the first entry; from index 0 it gives -1, which the next
  // check turns into a successful call that does nothing.
  const int64_t index = static_cast<int64_t>(current_index) + delta;
  const ostrel::DictionaryValue* entry = nullptr;
  if (index < 0 || !entries->GetDictionary(static_cast<size_t>(index), &entry)) {
    // Already at that end of the history.
    return Status(kOk);
  }
  // An entry's id is not its position in the list, and Page.navigateToHistoryEntry expects the id.
  int entry_id = 0;
  if (!entry->GetInteger("id", &entry_id)) {
    return Status(kUnknownError, "history entry does not have an id");
  }
  ostrel::DictionaryValue params;
  params.SetInteger("entryId", entry_id);
  // Comes after the early returns, so a step that sends no navigation does not leave the
  // acceptance switched on with no wait to end it.
  AcceptLeavePrompts();
  return client_->SendCommandWithTimeout("Page.navigateToHistoryEntry", params, timeout);
}

void WebViewImpl::AcceptLeavePrompts() {
  // The prompt may open after the navigation's answer, while the navigation
  // is waited for; the wait ends the acceptance.
  if (dialog_manager_) dialog_manager_->SetAcceptsLeavePrompts(true);
}

// A DevToolsClientImpl takes over the callback and settles when it runs. With another client it
// runs at once and its status is returned. Either way it is moved from, so it can run only once.
Status WebViewImpl::RestoreWhenPageAnswers(ostrel::OnceCallback<Status()> restore) {
  if (auto* client_impl = dynamic_cast<DevToolsClientImpl*>(client_.get())) {
    return client_impl->RestoreWhenAnswering(std::move(restore));
  }
  return std::move(restore).Run();
}

// The scripts used here move one entry at a time, so a delta of 2 or 0 is an error in this
// fallback. The script's result is not used.
Status WebViewImpl::TraverseHistoryWithJavaScript(int delta) {
  std::unique_ptr<ostrel::Value> result;
  if (delta == 1) {
    return EvaluateScript(std::string(), "window.history.forward();", /*await_promise=*/false, &result);
  }
  if (delta == -1) {
    return EvaluateScript(std::string(), "window.history.back();", /*await_promise=*/false, &result);
  }
  return Status(kUnknownError, "expected delta to be 1 or -1");
}

// Handles events until the strategy reports no pending navigation, and if asked stops a load that
// outlasts `timeout`. Errors from the condition, such as an open dialog, end the wait early and go
// back to the caller.
Status WebViewImpl::WaitForPendingNavigations(const std::string& frame, const Timeout& timeout,
                                              bool stop_load_on_timeout) {
  if (parent_) {
    return Status(kUnsupportedOperation, "Call WaitForPendingNavigations only on the parent WebView");
  }
  // A service worker has no document to load.
  if (!navigation_tracker_) {
    return Status(kOk);
  }
  LOG(INFO) << "Waiting for pending navigations...";
  // Each wait's probes share that wait's budget.
  auto not_pending_within = [this, &frame](const Timeout* probe_timeout) {
    // The condition copies the frame id but keeps only a pointer to the timeout, so the Timeout
    // object must live until HandleEventsUntil returns. Both objects used below do.
    return DevToolsClient::EventLoopCondition([this, frame, probe_timeout](bool* is_condition_met) {
      return IsNotPendingNavigation(frame, probe_timeout, is_condition_met);
    });
  };
  Status status = client_->HandleEventsUntil(not_pending_within(&timeout), timeout);
  if (status.code() == kTimeout && stop_load_on_timeout) {
    LOG(INFO) << "Timed out. Stopping navigation...";
    // The strategy is told about the timeout only for the length of the second wait. The flag must
    // be reset afterwards, or it would carry over into the next navigation.
    navigation_tracker_->SetTimedOut(true);
    client_->SendCommand("Page.stopLoading", ostrel::DictionaryValue());
    // The caller's budget is spent; the stopped load gets one of its own.
    const Timeout stop_timeout(kStopLoadingWait);
    Status stop_status = client_->HandleEventsUntil(not_pending_within(&stop_timeout), stop_timeout);
    navigation_tracker_->SetTimedOut(false);
    // When the stop works, status stays kTimeout, so the caller still learns that the load was too
    // slow. Only a failure of the second wait replaces it. With a 1 second timeout the two waits
    // together have about 11 seconds.
    if (stop_status.IsError()) {
      status = stop_status;
    }
  }
  // Must follow both waits, since a leave prompt can still open during either. It runs after a
  // failed wait too. The dialog manager exists here because the constructor that creates a
  // navigation tracker also creates it.
  dialog_manager_->SetAcceptsLeavePrompts(false);
  LOG(INFO) << "Done waiting for pending navigations. Status: " << status.message();
  return status;
}

// On an error `*is_not_pending` is left unwritten, so the status has to be checked first. An empty
// frame id skips the known-frame test.
Status WebViewImpl::IsNotPendingNavigation(const std::string& frame_id, const Timeout* timeout, bool* is_not_pending) {
  PageLoadStrategy* strategy = GetPageLoadStrategy();
  if (!strategy || (!frame_id.empty() && !frame_tracker_->IsKnownFrame(frame_id))) {
    // A frame that is gone, or a worker without frames, has nothing pending.
    *is_not_pending = true;
    return Status(kOk);
  }
  bool is_pending = false;
  Status status = strategy->IsPendingNavigation(timeout, &is_pending);
  if (status.IsError()) {
    return status;
  }
  // Checked after the strategy was asked, so a dialog that opened during that probe is noticed
  // too. The error ends a wait that could otherwise last until the timeout, as an open dialog
  // blocks the page.
  if (dialog_manager_->IsDialogOpen()) {
    std::string message;
    if (dialog_manager_->GetDialogMessage(&message).IsOk()) {
      return Status(kUnexpectedAlertOpen, "{Alert text : " + message + "}");
    }
    return Status(kUnexpectedAlertOpen);
  }
  *is_not_pending = !is_pending;
  return Status(kOk);
}

// Gives the strategy's plain answer. Unlike IsNotPendingNavigation it looks at neither the frame
// nor an open dialog.
Status WebViewImpl::IsPendingNavigation(const Timeout* timeout, bool* is_pending) {
  PageLoadStrategy* strategy = GetPageLoadStrategy();
  if (!strategy) {
    *is_pending = false;
    return Status(kOk);
  }
  return strategy->IsPendingNavigation(timeout, is_pending);
}

JavaScriptDialogManager* WebViewImpl::GetJavaScriptDialogManager() { return dialog_manager_.get(); }

MobileEmulationOverrideManager* WebViewImpl::GetMobileEmulationOverrideManager() const {
  return mobile_emulation_override_manager_.get();
}

Status WebViewImpl::OverrideGeolocation(const Geoposition& geoposition) {
  if (!geolocation_override_manager_) {
    return Status(kUnsupportedOperation, "a service worker has no geolocation");
  }
  return geolocation_override_manager_->OverrideGeolocation(geoposition);
}

Status WebViewImpl::OverrideNetworkConditions(const NetworkConditions& network_conditions) {
  if (!network_conditions_override_manager_) {
    return Status(kUnsupportedOperation, "a service worker has no network conditions");
  }
  return network_conditions_override_manager_->OverrideNetworkConditions(network_conditions);
}

Status WebViewImpl::OverrideDownloadDirectoryIfNeeded(const std::string& download_directory) {
  // Only a headless browser needs to be told where downloads go.
  if (!download_directory_override_manager_) {
    return Status(kOk);
  }
  return download_directory_override_manager_->OverrideDownloadDirectoryIfNeeded(download_directory);
}

// A child frame view answers for its page, as the strategy is looked up through the parents.
// Without a strategy the answer is false.
bool WebViewImpl::IsNonBlocking() const {
  PageLoadStrategy* strategy = GetPageLoadStrategy();
  return strategy && strategy->IsNonBlocking();
}

// Finding a view for the frame is not enough, because that view may belong to a different frame. A
// frame that is a target of its own has a view whose id equals the frame's id.
bool WebViewImpl::IsFrameTarget(const std::string& frame) {
  if (frame.empty()) {
    return false;
  }
  WebView* target = frame_tracker_ ? frame_tracker_->GetTargetForFrame(frame) : nullptr;
  return target && target->GetId() == frame;
}

FrameTracker* WebViewImpl::GetFrameTracker() const { return frame_tracker_.get(); }

// The tracker is fetched before the events are handled because the first call creates it, and it
// could not take in events handled before it existed. The caller gets its own copy of the sinks.
std::unique_ptr<ostrel::Value> WebViewImpl::GetCastSinks() {
  CastTracker* tracker = GetCastTracker();
  HandleReceivedEvents();
  return tracker->sinks().Clone();
}

std::unique_ptr<ostrel::Value> WebViewImpl::GetCastIssueMessage() {
  CastTracker* tracker = GetCastTracker();
  HandleReceivedEvents();
  return tracker->issue().Clone();
}

// Created on first use, so views that are never asked about casting carry no cast tracker. Later
// calls return the same one, with the state it has gathered.
CastTracker* WebViewImpl::GetCastTracker() {
  if (!cast_tracker_) {
    cast_tracker_ = std::make_unique<CastTracker>(client_.get());
  }
  return cast_tracker_.get();
}

// Has an effect on a page view only, as child frame and service worker views hold no tracker of
// their own.
void WebViewImpl::SetFrame(const std::string& new_frame_id) {
  if (navigation_tracker_) {
    navigation_tracker_->SetFrame(new_frame_id);
  }
}

// Climbs one parent per call until a view has its own strategy: a frame within a frame reaches the
// page's strategy in two steps. The view at the top without one yields null, so callers must
// check.
PageLoadStrategy* WebViewImpl::GetPageLoadStrategy() const {
  if (navigation_tracker_) {
    return navigation_tracker_.get();
  }
  return parent_ ? parent_->GetPageLoadStrategy() : nullptr;
}
