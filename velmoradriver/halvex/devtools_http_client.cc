/*
 * Queries and controls a browser through blocking HTTP requests, which all pass through
 * FetchUrlAndLog, and parses the replies into browser info or a list of targets. Init comes first,
 * since it waits for the browser to answer and fills in the browser info. Closing a target is a
 * request followed by polling the list until the id disappears. Clients made by CreateClient carry
 * a callback into CloseFrontends, which reuses the same list and close steps to free a target from
 * DevTools windows.
 */
#include "velmoradriver/halvex/devtools_http_client.h"

#include <array>
#include <utility>
#include <vector>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/threading/platform_thread.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/net/net_util.h"

namespace {

constexpr char kDevToolsFrontendPrefix[] = "devtools://";

// An exact entry must equal the whole URL, case included, while a prefix entry ignores ASCII case
// and accepts whatever follows. So the print entry rejects a URL with one extra character, and the
// feedback entry accepts one.
enum class UrlMatch {
  kExact,
  kPrefixIgnoringCase,
};

struct BrowserSurface {
  const char* url;
  UrlMatch match;
};

// Pages of the browser's own UI that the target list reports as "other" but
// that are windows of their own.
constexpr std::array<BrowserSurface, 12> kBrowserWindowSurfaces = {{
    {"halvex://print/", UrlMatch::kExact},
    {"halvex://welcome/", UrlMatch::kExact},
    {"halvex://sidebar-setup", UrlMatch::kPrefixIgnoringCase},
    {"halvex-reader://", UrlMatch::kPrefixIgnoringCase},
    {"https://www.velmora.app/", UrlMatch::kPrefixIgnoringCase},
    {"halvex-extension://bhcjmkpldgefonaikpjhgdefcbanmlop/", UrlMatch::kPrefixIgnoringCase},
    {"halvex-extension://ondkgfbhijlcpmnaekpobjdfhgclimna/", UrlMatch::kPrefixIgnoringCase},
    {"halvex-extension://mkfdgbbolhpcejaiknjodgahcmepflbi/", UrlMatch::kPrefixIgnoringCase},
    {"halvex://bookmarks-side-panel.top-halvex/", UrlMatch::kExact},
    {"halvex://history-side-panel.top-halvex/", UrlMatch::kExact},
    {"halvex://omnibox-popup.top-halvex/", UrlMatch::kExact},
    {"halvex://feedback/", UrlMatch::kPrefixIgnoringCase},
}};

bool IsBrowserSurface(const std::string& url) {
  for (const BrowserSurface& surface : kBrowserWindowSurfaces) {
    bool matches = surface.match == UrlMatch::kExact
                       ? url == surface.url
                       : ostrel::StartsWith(url, surface.url, ostrel::CompareCase::INSENSITIVE_ASCII);
    if (matches) return true;
  }
  return false;
}

}  // namespace

DevToolsHttpClient::DevToolsHttpClient(const DevToolsEndpoint& endpoint,
                                       ostrel::net::URLLoaderFactory* url_loader_factory,
                                       const SyncWebSocketFactory& socket_factory,
                                       std::shared_ptr<const DeviceMetrics> device_metrics,
                                       std::set<WebViewType> window_types, const std::string& page_load_strategy,
                                       DevToolsHttpPolling polling)
    : url_loader_factory_(url_loader_factory),
      socket_factory_(socket_factory),
      endpoint_(endpoint),
      device_metrics_(std::move(device_metrics)),
      window_types_(std::move(window_types)),
      page_load_strategy_(page_load_strategy),
      polling_(polling) {
  // Added to the member after the caller's set has moved in, so even an empty set covers ordinary
  // pages; a type already present is left alone.
  window_types_.insert(WebViewType::kPage);
  window_types_.insert(WebViewType::kApp);
}

DevToolsHttpClient::~DevToolsHttpClient() = default;

Status DevToolsHttpClient::Init(const ostrel::TimeDelta& timeout) {
  if (!endpoint_.IsValid()) return Status(kBrowserNotReachable);

  browser_info_.endpoint = endpoint_;
  ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + timeout;
  // The deadline is checked only after a failed attempt, so even a zero timeout gets one request,
  // and a slow request can run past the limit. An empty body counts as not ready and is retried,
  // but once there is a body, the result of parsing it is final.
  while (true) {
    std::string version_info;
    if (FetchUrlAndLog(endpoint_.GetVersionUrl(), &version_info) && !version_info.empty())
      return ParseBrowserInfo(version_info, &browser_info_);
    if (ostrel::TimeTicks::Now() > deadline) return Status(kBrowserNotReachable);
    ostrel::PlatformThread::Sleep(polling_.interval);
  }
}

Status DevToolsHttpClient::GetWebViewInfoList(WebViewInfoList* view_info) {
  std::string data;
  // CloseWebView relies on this particular code to recognise a browser that has exited.
  if (!FetchUrlAndLog(endpoint_.GetListUrl(), &data)) return Status(kBrowserNotReachable);
  return ParseWebViewInfoList(data, view_info);
}

std::unique_ptr<DevToolsClient> DevToolsHttpClient::CreateClient(const std::string& id) {
  // The id is captured by value because the callback can run after this call has returned.
  return std::make_unique<DevToolsClientImpl>(socket_factory_, endpoint_.GetDebuggerUrl(id), id,
                                              [this, id] { return CloseFrontends(id); });
}

Status DevToolsHttpClient::CloseWebView(const std::string& id) {
  std::string data;
  // Closing the last window ends the browser, which then answers nothing.
  if (!FetchUrlAndLog(endpoint_.GetCloseUrl(id), &data)) return Status(kOk);

  // An answered close request does not prove that the target is gone, so the list decides. With
  // the default 50 ms interval and 20 s limit this makes at most about 400 rounds, fewer as the
  // requests themselves take time.
  ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + polling_.limit;
  while (ostrel::TimeTicks::Now() < deadline) {
    WebViewInfoList views;
    Status status = GetWebViewInfoList(&views);
    // This test has to come before the general error check, which would otherwise report a browser
    // that ended with its last window as a failure.
    if (status.code() == kBrowserNotReachable) return Status(kOk);
    if (status.IsError()) return status;
    if (!views.GetForId(id)) return Status(kOk);
    ostrel::PlatformThread::Sleep(polling_.interval);
  }
  return Status(kUnknownError, "failed to close window in 20 seconds");
}

Status DevToolsHttpClient::ActivateWebView(const std::string& id) {
  std::string data;
  // Unlike closing, activation is not confirmed by polling: success means that the request was
  // answered.
  if (!FetchUrlAndLog(endpoint_.GetActivateUrl(id), &data)) return Status(kUnknownError, "cannot activate web view");
  return Status(kOk);
}

const BrowserInfo* DevToolsHttpClient::GetBrowserInfo() const { return &browser_info_; }

const DeviceMetrics* DevToolsHttpClient::GetDeviceMetrics() const { return device_metrics_.get(); }

bool DevToolsHttpClient::IsBrowserWindow(const WebViewInfo& view) const {
  // A configured type is accepted without a look at the URL. Of the remaining types only kOther
  // reaches the surface table; the others are rejected whatever their URL.
  if (window_types_.count(view.type)) return true;
  if (view.type != WebViewType::kOther) return false;
  return IsBrowserSurface(view.url);
}

bool DevToolsHttpClient::FetchUrlAndLog(const std::string& url, std::string* response) {
  VLOG(1) << "DevTools HTTP Request: " << url;
  bool ok = Fetch(url, url_loader_factory_, response);
  if (ok) {
    VLOG(1) << "DevTools HTTP Response: " << *response;
  } else {
    VLOG(1) << "DevTools HTTP Request failed";
  }
  return ok;
}

// Runs in phases: sort the listed frontends by type, close the pages, close the others, then wait
// for the target. The id plays a part only in that last wait.
Status DevToolsHttpClient::CloseFrontends(const std::string& id) {
  WebViewInfoList views;
  Status status = GetWebViewInfoList(&views);
  if (status.IsError()) return status;

  // Sorting finishes before anything is closed, so a frontend of an unexpected type fails the call
  // while all of them are still open.
  std::vector<WebViewInfo> page_frontends;
  std::vector<WebViewInfo> other_frontends;
  for (size_t i = 0; i < views.GetSize(); ++i) {
    const WebViewInfo& view = views.Get(i);
    if (!ostrel::StartsWith(view.url, kDevToolsFrontendPrefix)) continue;
    if (view.type == WebViewType::kPage) {
      page_frontends.push_back(view);
    } else if (view.type == WebViewType::kOther) {
      other_frontends.push_back(view);
    } else {
      return Status(kUnknownError, "unknown type of DevTools frontend");
    }
  }

  for (const WebViewInfo& frontend : page_frontends) {
    status = CloseWebView(frontend.id);
    if (status.IsError()) return status;
  }

  for (const WebViewInfo& frontend : other_frontends) {
    // Such a frontend is closed from inside: connect to it first. It may have
    // gone already with a page closed before.
    DevToolsClientImpl client(socket_factory_, endpoint_.GetDebuggerUrl(frontend.id), frontend.id);
    // This client is built without the callback that CreateClient passes, so connecting does not
    // lead back into CloseFrontends. At both steps kDisconnected is tolerated, as it fits a
    // frontend that has just vanished; another error ends the call and leaves the remaining
    // frontends open.
    status = client.ConnectIfNecessary();
    if (status.IsError() && status.code() != kDisconnected) return status;
    status = CloseWebView(frontend.id);
    if (status.IsError() && status.code() != kDisconnected) return status;
  }

  // The wait ends in success once the target shows a debugger URL, and in kNoSuchWindow if the
  // target has left the list. An unreachable browser is an error here, unlike in CloseWebView,
  // because the target is still needed for a connection.
  ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + polling_.limit;
  while (ostrel::TimeTicks::Now() < deadline) {
    status = GetWebViewInfoList(&views);
    if (status.IsError()) return status;
    const WebViewInfo* view = views.GetForId(id);
    if (!view) return Status(kNoSuchWindow, "window was already closed");
    // The browser lists the URL again once no client is attached.
    if (!view->debugger_url.empty()) return Status(kOk);
    ostrel::PlatformThread::Sleep(polling_.interval);
  }
  return Status(kUnknownError, "failed to close UI debuggers");
}
