/*
 * Implements what the browser kinds share: the list of tracked web views, window handling and
 * browser-wide settings. The HTTP client lists, closes and activates targets, and UpdateWebViews
 * brings web_views_ in line with each fetched list. Window changes go over the browser-wide
 * client: GetWindow yields the window id and state, SetWindowBounds sends the change, and
 * GetWindowBounds reads back whether a new state took hold. Subclasses supply QuitImpl and may
 * replace virtual steps such as GetWindow, which the other window operations then use.
 */
#include "velmoradriver/halvex/browser_impl.h"

#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/halvex/web_view_info.h"

namespace {

constexpr char kBrowserShortName[] = "Velmora";
// These strings are both compared with the windowState read from the browser and sent back to it,
// so they have to match the protocol's spelling.
constexpr char kNormal[] = "normal";
constexpr char kMaximized[] = "maximized";
constexpr char kMinimized[] = "minimized";
constexpr char kFullscreen[] = "fullscreen";
// How long a window gets to take on a new state before it is read back.
constexpr ostrel::TimeDelta kWindowStateWait = ostrel::TimeDelta::FromMilliseconds(100);
// Sends of a state that did not take effect at once.
constexpr int kWindowStateRetries = 10;

Status WindowStateMismatch(const std::string& desired_state, const std::string& current_state) {
  return Status(kUnknownError,
                "failed to change window state to '" + desired_state + "', current state is '" + current_state + "'");
}

// Reads the "bounds" of a Browser.getWindowForTarget or
// Browser.getWindowBounds result into `window`, each value as it is read.
Status ParseWindowBounds(const ostrel::DictionaryValue& result, Window* window) {
  // A missing field stops the reading but keeps what was already stored: without "width", the
  // state, left and top are new while width and height are old. Callers must not use the window
  // after an error.
  const ostrel::DictionaryValue* bounds = nullptr;
  if (!result.GetDictionary("bounds", &bounds)) return Status(kUnknownError, "no window bounds in response");
  if (!bounds->GetString("windowState", &window->state))
    return Status(kUnknownError, "no window state in window bounds");
  if (!bounds->GetInteger("left", &window->left)) return Status(kUnknownError, "no left offset in window bounds");
  if (!bounds->GetInteger("top", &window->top)) return Status(kUnknownError, "no top offset in window bounds");
  if (!bounds->GetInteger("width", &window->width)) return Status(kUnknownError, "no width in window bounds");
  if (!bounds->GetInteger("height", &window->height)) return Status(kUnknownError, "no height in window bounds");
  return Status(kOk);
}

// Copies the integer pair `first_key`, `second_key` of `params` into
// `bounds` as `first_name`, `second_name` when both are there.
void CopyIntegerPair(const ostrel::DictionaryValue& params, const char* first_key, const char* second_key,
                     const char* first_name, const char* second_name, ostrel::DictionaryValue* bounds) {
  int first = 0;
  int second = 0;
  // Both values are read before either is set, so half a pair adds nothing. With x = 5 but no y,
  // neither "left" nor "top" appears in the bounds.
  if (!params.GetInteger(first_key, &first) || !params.GetInteger(second_key, &second)) return;
  bounds->SetInteger(first_name, first);
  bounds->SetInteger(second_name, second);
}

}  // namespace

BrowserImpl::BrowserImpl(std::unique_ptr<DevToolsHttpClient> http_client,
                         std::unique_ptr<DevToolsClient> browser_wide_client,
                         std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                         const std::string& page_load_strategy)
    : devtools_http_client_(std::move(http_client)),
      browser_wide_client_(std::move(browser_wide_client)),
      devtools_event_listeners_(std::move(devtools_event_listeners)),
      page_load_strategy_(page_load_strategy) {
  // The strategy is handed to each view that is not a service worker, so an empty one is stopped
  // here.
  CHECK(!page_load_strategy_.empty());
}

BrowserImpl::~BrowserImpl() = default;

// The answer for kinds without a desktop view; a kind that has one overrides this.
Status BrowserImpl::GetAsDesktop(DesktopBrowser** /*desktop*/) {
  return Status(kUnknownError, "operation unsupported");
}

// Each view made in UpdateWebViews is given the address of this object, so it has to stay in place
// while those views exist.
const BrowserInfo& BrowserImpl::GetBrowserInfo() const { return *devtools_http_client_->GetBrowserInfo(); }

// Looks only at the views already tracked and does not fetch the target list first.
bool BrowserImpl::HasCrashedWebView() {
  for (const std::unique_ptr<WebView>& web_view : web_views_) {
    if (web_view->WasCrashed()) return true;
  }
  return false;
}

// Refreshes the tracked views as a side effect, but picks the tab from the fetched list and not
// from web_views_.
Status BrowserImpl::GetWebViewIdForFirstTab(std::string* web_view_id, bool w3c) {
  WebViewInfoList views_info;
  Status status = devtools_http_client_->GetWebViewInfoList(&views_info);
  if (status.IsError()) return status;
  UpdateWebViews(views_info, w3c);
  // json/list puts the most recently opened targets first, so the first tab
  // is the last page.
  for (size_t i = views_info.GetSize(); i > 0; --i) {
    // The index runs from the size down to 1 and is lowered by one here, because an unsigned
    // counter could not drop below zero to end the loop. Three entries are visited as 2, 1, 0, and
    // an empty list is not entered.
    const WebViewInfo& view = views_info.Get(i - 1);
    if (view.type == WebViewType::kPage) {
      *web_view_id = view.id;
      return Status(kOk);
    }
  }
  return Status(kUnknownError, ostrel::StringPrintf("unable to discover open window in %s", kBrowserShortName));
}

Status BrowserImpl::GetWebViewIds(std::vector<std::string>* web_view_ids, bool w3c) {
  WebViewInfoList views_info;
  Status status = devtools_http_client_->GetWebViewInfoList(&views_info);
  if (status.IsError()) return status;
  UpdateWebViews(views_info, w3c);
  std::vector<std::string> ids;
  ids.reserve(web_views_.size());
  // The ids follow the order of tracking, in which new views are appended, and not simply the
  // order of the browser's list.
  for (const std::unique_ptr<WebView>& web_view : web_views_) ids.push_back(web_view->GetId());
  *web_view_ids = std::move(ids);
  return Status(kOk);
}

// Drops stale views first and then adds new ones. A view that is still listed keeps its object,
// and with it its connection and the pointers callers hold. With A and B tracked and B and C
// listed, A is destroyed, B stays untouched and C is appended.
void BrowserImpl::UpdateWebViews(const WebViewInfoList& views_info, bool w3c) {
  for (auto it = web_views_.begin(); it != web_views_.end();) {
    const WebViewInfo* view = views_info.GetForId((*it)->GetId());
    if (!view || view->IsInactiveBackgroundPage()) {
      // Erasing destroys the view, so pointers to it from GetWebViewById end here. The returned
      // iterator already stands on the next view and must not be advanced again.
      it = web_views_.erase(it);
    } else {
      ++it;
    }
  }
  if (views_info.GetSize() == 0) return;

  for (size_t i = 0; i < views_info.GetSize(); ++i) {
    const WebViewInfo& view = views_info.Get(i);
    if (!devtools_http_client_->IsBrowserWindow(view) || view.IsInactiveBackgroundPage()) continue;
    // The check sees views added earlier in this same loop, so an id listed twice still gets a
    // single view.
    bool tracked = false;
    for (const std::unique_ptr<WebView>& web_view : web_views_) tracked = tracked || web_view->GetId() == view.id;
    if (tracked) continue;

    // Each view gets a client of its own, while the listeners are shared by all of them. The
    // clients receive plain pointers and devtools_event_listeners_ keeps the ownership, so the
    // listeners must outlive the clients' use of them. They are added before the client is moved
    // into its view.
    std::unique_ptr<DevToolsClient> client = devtools_http_client_->CreateClient(view.id);
    for (const std::unique_ptr<DevToolsEventListener>& listener : devtools_event_listeners_)
      client->AddListener(listener.get());
    // A service worker has no page, so it is created without device metrics and without a page
    // load strategy.
    if (view.type == WebViewType::kServiceWorker) {
      web_views_.push_back(std::make_unique<WebViewImpl>(view.id, w3c, nullptr, &GetBrowserInfo(), std::move(client)));
    } else {
      web_views_.push_back(std::make_unique<WebViewImpl>(view.id, w3c, nullptr, &GetBrowserInfo(), std::move(client),
                                                         devtools_http_client_->GetDeviceMetrics(),
                                                         page_load_strategy_));
    }
  }
}

// Searches the tracked views only. On failure the output pointer is left as it was, so callers
// have to look at the status first.
Status BrowserImpl::GetWebViewById(const std::string& id, WebView** web_view) {
  for (const std::unique_ptr<WebView>& view : web_views_) {
    if (view->GetId() == id) {
      *web_view = view.get();
      return Status(kOk);
    }
  }
  return Status(kUnknownError, "web view not found");
}

Status BrowserImpl::NewWindow(const std::string& target_id, WindowType type, std::string* new_window_id) {
  Status status = browser_wide_client_->ConnectIfNecessary();
  if (status.IsError()) return status;
  Window window;
  // The window itself is not used further; the call only proves that the target has one. Whatever
  // the reason for a failure, it is reported as no such window.
  if (GetWindow(target_id, &window).IsError()) return Status(kNoSuchWindow);

  ostrel::DictionaryValue params;
  params.SetString("url", "about:blank");
  // Any type other than kWindow asks for a tab in an existing window.
  params.SetBoolean("newWindow", type == WindowType::kWindow);
  params.SetBoolean("background", true);
  std::unique_ptr<ostrel::DictionaryValue> result;
  status = browser_wide_client_->SendCommandAndGetResult("Target.createTarget", params, &result);
  if (status.IsError()) return status;
  if (!result->GetString("targetId", new_window_id)) return Status(kUnknownError, "no targetId from createTarget");
  return Status(kOk);
}

// Asks by target id, which also yields the window id that later commands need. The id is stored
// before the bounds are parsed, so an error can leave the window partly filled.
Status BrowserImpl::GetWindow(const std::string& target_id, Window* window) {
  Status status = browser_wide_client_->ConnectIfNecessary();
  if (status.IsError()) return status;
  ostrel::DictionaryValue params;
  params.SetString("targetId", target_id);
  std::unique_ptr<ostrel::DictionaryValue> result;
  status = browser_wide_client_->SendCommandAndGetResult("Browser.getWindowForTarget", params, &result);
  if (status.IsError()) return status;
  if (!result->GetInteger("windowId", &window->id)) return Status(kUnknownError, "no window id in response");
  return ParseWindowBounds(*result, window);
}

// GetWindow is virtual, so the rect comes from wherever the browser's kind takes its bounds. The
// output is written only on success.
Status BrowserImpl::GetWindowRect(const std::string& target_id, WindowRect* rect) {
  Window window;
  Status status = GetWindow(target_id, &window);
  if (status.IsError()) return status;
  rect->x = window.left;
  rect->y = window.top;
  rect->width = window.width;
  rect->height = window.height;
  return Status(kOk);
}

Status BrowserImpl::SetWindowRect(const std::string& target_id, const ostrel::DictionaryValue& params) {
  Window window;
  Status status = GetWindow(target_id, &window);
  if (status.IsError()) return status;
  // Incomplete pairs may leave the bounds empty. They are still sent, and SetWindowBounds still
  // returns a maximized, minimized or fullscreen window to normal first.
  auto bounds = std::make_unique<ostrel::DictionaryValue>();
  CopyIntegerPair(params, "x", "y", "left", "top", bounds.get());
  CopyIntegerPair(params, "width", "height", "width", "height", bounds.get());
  return SetWindowBounds(&window, target_id, std::move(bounds));
}

Status BrowserImpl::MaximizeWindow(const std::string& target_id) { return ChangeWindowState(target_id, kMaximized); }

Status BrowserImpl::MinimizeWindow(const std::string& target_id) { return ChangeWindowState(target_id, kMinimized); }

Status BrowserImpl::FullscreenWindow(const std::string& target_id) { return ChangeWindowState(target_id, kFullscreen); }

Status BrowserImpl::ChangeWindowState(const std::string& target_id, const std::string& desired_state) {
  Window window;
  Status status = GetWindow(target_id, &window);
  if (status.IsError()) return status;
  // Without this, SetWindowBounds would take the window back to normal and then into the same
  // state again, a visible change for nothing.
  if (window.state == desired_state) return Status(kOk);
  auto bounds = std::make_unique<ostrel::DictionaryValue>();
  bounds->SetString("windowState", desired_state);
  return SetWindowBounds(&window, target_id, std::move(bounds));
}

// Reads the state and bounds of a known window and leaves window->id alone.
Status BrowserImpl::GetWindowBounds(int window_id, Window* window) {
  Status status = browser_wide_client_->ConnectIfNecessary();
  if (status.IsError()) return status;
  ostrel::DictionaryValue params;
  params.SetInteger("windowId", window_id);
  std::unique_ptr<ostrel::DictionaryValue> result;
  status = browser_wide_client_->SendCommandAndGetResult("Browser.getWindowBounds", params, &result);
  if (status.IsError()) return status;
  return ParseWindowBounds(*result, window);
}

// Expects a window just filled by GetWindow, since its id addresses the commands and its state
// decides the first step. Maximizing a minimized window sends normal, waits 100 ms, checks that
// the window is normal, sends maximized, waits again and reads the state back. The window is
// refreshed on the way, so it ends up holding the last state read.
Status BrowserImpl::SetWindowBounds(Window* window, const std::string& target_id,
                                    std::unique_ptr<ostrel::DictionaryValue> bounds) {
  Status status = browser_wide_client_->ConnectIfNecessary();
  if (status.IsError()) return status;
  const int window_id = window->id;
  auto send_bounds = [this, window_id](const ostrel::DictionaryValue& new_bounds) {
    ostrel::DictionaryValue params;
    params.SetInteger("windowId", window_id);
    // The params take ownership of what is set, so a copy is sent. The caller's bounds have to
    // survive, because the retry loop sends them again.
    params.Set("bounds", new_bounds.DeepCopy());
    return browser_wide_client_->SendCommand("Browser.setWindowBounds", params);
  };

  // A maximized, minimized or fullscreen window takes new bounds only once it
  // is normal again.
  if (window->state != kNormal) {
    ostrel::DictionaryValue normal;
    normal.SetString("windowState", kNormal);
    status = send_bounds(normal);
    if (status.IsError()) return status;
    ostrel::PlatformThread::Sleep(kWindowStateWait);
    status = GetWindowBounds(window_id, window);
    if (status.IsError()) return status;
    if (window->state != kNormal) return WindowStateMismatch(kNormal, window->state);
  }

  std::string desired_state;
  // The result is not needed: without a windowState the string stays empty, which marks a change
  // of position or size only.
  bounds->GetString("windowState", &desired_state);

  // A headed browser goes fullscreen only for a page's own request.
  if (desired_state == kFullscreen && !GetBrowserInfo().is_headless) {
    WebView* web_view = nullptr;
    status = GetWebViewById(target_id, &web_view);
    if (status.IsError()) return status;
    ostrel::DictionaryValue params;
    params.SetString("expression", "document.documentElement.requestFullscreen()");
    // Browsers grant requestFullscreen only after a user gesture, so the command is marked as one.
    params.SetBoolean("userGesture", true);
    // The command returns only once the fullscreen promise has settled, which is why the state is
    // read back without a sleep and without retries.
    params.SetBoolean("awaitPromise", true);
    status = web_view->SendCommand("Runtime.evaluate", params);
    if (status.IsError()) return status;
    status = GetWindowBounds(window_id, window);
    if (status.IsError()) return status;
    if (window->state != desired_state) return WindowStateMismatch(desired_state, window->state);
    return Status(kOk);
  }

  status = send_bounds(*bounds);
  if (status.IsError()) return status;
  ostrel::PlatformThread::Sleep(kWindowStateWait);
  // Position and size alone are not checked.
  if (desired_state.empty()) return Status(kOk);

  status = GetWindowBounds(window_id, window);
  if (status.IsError()) return status;
  if (window->state == desired_state) return Status(kOk);

  // A window that accepted the command yet stayed normal is sized to the screen instead. The
  // outcome is then the status of that command, and the state may remain normal.
  if (desired_state == kMaximized && window->state == kNormal) return MaximizeToScreenSize(window, target_id);

  // With the send above this makes up to eleven sends, and the loop waits about a second in all
  // (10 times 100 ms). A failed read ends it at once.
  for (int attempt = 0; attempt < kWindowStateRetries; ++attempt) {
    // The state is judged by what is read back, not by this send.
    send_bounds(*bounds);
    ostrel::PlatformThread::Sleep(kWindowStateWait);
    status = GetWindowBounds(window_id, window);
    if (status.IsError()) return status;
    if (window->state == desired_state) return Status(kOk);
  }
  return WindowStateMismatch(desired_state, window->state);
}

// Fills the usable screen area by plain bounds, for a window that does not take on the maximized
// state. A page reporting 1920 by 1040 gives left 0, top 0, width 1920, height 1040. It needs the
// target's view to be tracked, because the size comes from a script in the page.
Status BrowserImpl::MaximizeToScreenSize(Window* window, const std::string& target_id) {
  WebView* web_view = nullptr;
  Status status = GetWebViewById(target_id, &web_view);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> result;
  status = web_view->EvaluateScript(std::string(), "({width: screen.availWidth, height: screen.availHeight})",
                                    /*await_promise=*/false, &result);
  if (status.IsError()) return Status(kUnknownError, "JavaScript code failed", status);
  const ostrel::DictionaryValue* screen = nullptr;
  int width = 0;
  int height = 0;
  // The tests run in this order because each relies on the one before: a result must exist, be a
  // dictionary, and hold both sizes as integers.
  if (!result || !result->GetAsDictionary(&screen) || !screen->GetInteger("width", &width) ||
      !screen->GetInteger("height", &height)) {
    return Status(kUnknownError, "unexpected JavaScript result");
  }
  ostrel::DictionaryValue bounds;
  bounds.SetInteger("width", width);
  bounds.SetInteger("height", height);
  bounds.SetInteger("left", 0);
  bounds.SetInteger("top", 0);
  ostrel::DictionaryValue params;
  params.SetInteger("windowId", window->id);
  params.Set("bounds", bounds.DeepCopy());
  return browser_wide_client_->SendCommand("Browser.setWindowBounds", params);
}

Status BrowserImpl::CloseWebView(const std::string& id) {
  // The target is closed before the view is dropped, so a failed close leaves the view tracked and
  // its pointer valid.
  Status status = devtools_http_client_->CloseWebView(id);
  if (status.IsError()) return status;
  for (auto it = web_views_.begin(); it != web_views_.end(); ++it) {
    if ((*it)->GetId() == id) {
      web_views_.erase(it);
      // Erasing has invalidated the iterator, so the loop must end here. An id that was not
      // tracked simply leaves the list unchanged.
      break;
    }
  }
  return Status(kOk);
}

// An id that is not tracked is no error here; it goes to the HTTP client, whose status is
// returned.
Status BrowserImpl::ActivateWebView(const std::string& id) {
  WebView* web_view = nullptr;
  // A service worker has no window to bring to the front.
  if (GetWebViewById(id, &web_view).IsOk() && web_view->IsServiceWorker()) return Status(kOk);
  return devtools_http_client_->ActivateWebView(id);
}

Status BrowserImpl::SetAcceptInsecureCerts() {
  Status status = browser_wide_client_->ConnectIfNecessary();
  if (status.IsError()) return status;
  ostrel::DictionaryValue params;
  params.SetBoolean("ignore", true);
  return browser_wide_client_->SendCommand("Security.setIgnoreCertificateErrors", params);
}

// Takes over the descriptor and passes it on unchanged. The view must not be null, since its URL
// supplies the origin.
Status BrowserImpl::SetPermission(std::unique_ptr<ostrel::DictionaryValue> permission_descriptor,
                                  PermissionState desired_state, bool /*one_realm*/, WebView* current_view) {
  Status status = browser_wide_client_->ConnectIfNecessary();
  if (status.IsError()) return status;
  // A page whose URL cannot be read is no error: the origin is left empty.
  std::string origin;
  if (current_view->GetUrl(&origin).IsError()) origin.clear();

  std::string setting;
  switch (desired_state) {
    case PermissionState::kGranted:
      setting = "granted";
      break;
    case PermissionState::kDenied:
      setting = "denied";
      break;
    case PermissionState::kPrompt:
      setting = "prompt";
      break;
    // An unknown state is refused before any permission command is sent.
    default:
      return Status(kInvalidArgument, "unsupported PermissionState");
  }

  ostrel::DictionaryValue params;
  params.SetString("origin", origin);
  params.Set("permission", std::move(permission_descriptor));
  params.SetString("setting", setting);
  return browser_wide_client_->SendCommand("Browser.setPermission", params);
}

// Defaults for kinds that do not say otherwise; Android, for one, overrides only the touch screen
// answer.
bool BrowserImpl::IsMobileEmulationEnabled() const { return false; }

bool BrowserImpl::HasTouchScreen() const { return false; }

std::string BrowserImpl::GetPageLoadStrategy() { return page_load_strategy_; }

// The flag is set but not consulted here, so a call after a failed quit runs QuitImpl again.
Status BrowserImpl::Quit() {
  Status status = QuitImpl();
  if (status.IsOk()) quit_ = true;
  return status;
}
