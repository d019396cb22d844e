#ifndef VELMORADRIVER_HALVEX_DEVTOOLS_HTTP_CLIENT_H_
#define VELMORADRIVER_HALVEX_DEVTOOLS_HTTP_CLIENT_H_

#include <memory>
#include <set>
#include <string>

#include "ostrel/base/time.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/halvex/web_view_info.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/status.h"

namespace ostrel::net {
class URLLoaderFactory;
}  // namespace ostrel::net

class DevToolsClient;
struct DeviceMetrics;

// How often the client polls while it waits for a target to close or to be
// freed of its frontends, and for how long at most.
struct DevToolsHttpPolling {
  ostrel::TimeDelta interval = ostrel::TimeDelta::FromMilliseconds(50);
  ostrel::TimeDelta limit = ostrel::TimeDelta::FromSeconds(20);
};

// The client of a browser's DevTools HTTP service: its version, its targets,
// and closing and activating them. Every request reads afresh and blocks the
// calling thread.
class DevToolsHttpClient {
 public:
  // `url_loader_factory` must outlive this client. `device_metrics` may be
  // null; page and app are always window types.
  DevToolsHttpClient(const DevToolsEndpoint& endpoint, ostrel::net::URLLoaderFactory* url_loader_factory,
                     const SyncWebSocketFactory& socket_factory, std::shared_ptr<const DeviceMetrics> device_metrics,
                     std::set<WebViewType> window_types, const std::string& page_load_strategy,
                     DevToolsHttpPolling polling = {});
  DevToolsHttpClient(const DevToolsHttpClient&) = delete;
  DevToolsHttpClient& operator=(const DevToolsHttpClient&) = delete;
  virtual ~DevToolsHttpClient();

  // Reads json/version until it answers within `timeout`, then fills the
  // browser info.
  Status Init(const ostrel::TimeDelta& timeout);

  Status GetWebViewInfoList(WebViewInfoList* view_info);

  // A client for the target whose frontend closer runs CloseFrontends on this
  // HTTP client, which must outlive it.
  std::unique_ptr<DevToolsClient> CreateClient(const std::string& id);

  // Waits until the target is gone from the list.
  Status CloseWebView(const std::string& id);
  Status ActivateWebView(const std::string& id);

  const BrowserInfo* GetBrowserInfo() const;
  const DeviceMetrics* GetDeviceMetrics() const;
  bool IsBrowserWindow(const WebViewInfo& view) const;

  // One GET, written to the log; true for status 200 with a body.
  virtual bool FetchUrlAndLog(const std::string& url, std::string* response);

 private:
  // Closes the DevTools frontends attached to `id`, then waits until the
  // target can be connected to.
  Status CloseFrontends(const std::string& id);

  ostrel::net::URLLoaderFactory* url_loader_factory_;
  SyncWebSocketFactory socket_factory_;
  DevToolsEndpoint endpoint_;
  BrowserInfo browser_info_;
  std::shared_ptr<const DeviceMetrics> device_metrics_;
  std::set<WebViewType> window_types_;
  std::string page_load_strategy_;
  const DevToolsHttpPolling polling_;
};

#endif  // VELMORADRIVER_HALVEX_DEVTOOLS_HTTP_CLIENT_H_
