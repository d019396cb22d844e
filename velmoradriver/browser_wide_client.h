#ifndef VELMORADRIVER_BROWSER_WIDE_CLIENT_H_
#define VELMORADRIVER_BROWSER_WIDE_CLIENT_H_

#include <memory>
#include <string>
#include <vector>

#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/status.h"

class DevToolsClient;
class DevToolsEventListener;
struct PerfLoggingPrefs;

// The DevTools client of the browser as a whole, at `web_socket_url` or, when
// that is empty, at the endpoint's browser URL, with the listeners that want
// browser-wide events. The caller owns it even when this fails. It connects
// at once only when the performance log traces.
Status CreateBrowserWideDevToolsClient(
    const DevToolsEndpoint& endpoint, const PerfLoggingPrefs& perf_logging_prefs,
    const SyncWebSocketFactory& socket_factory,
    const std::vector<std::unique_ptr<DevToolsEventListener>>& devtools_event_listeners,
    const std::string& web_socket_url, std::unique_ptr<DevToolsClient>* browser_client);

#endif  // VELMORADRIVER_BROWSER_WIDE_CLIENT_H_
