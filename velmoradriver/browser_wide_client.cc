/*
 * Builds the DevTools client for the browser as a whole, attaches the listeners that ask for
 * browser-level events and connects it only if tracing categories are set.
 */
#include "velmoradriver/browser_wide_client.h"

#include "velmoradriver/capabilities.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/devtools_event_listener.h"

Status CreateBrowserWideDevToolsClient(
    const DevToolsEndpoint& endpoint, const PerfLoggingPrefs& perf_logging_prefs,
    const SyncWebSocketFactory& socket_factory,
    const std::vector<std::unique_ptr<DevToolsEventListener>>& devtools_event_listeners,
    const std::string& web_socket_url, std::unique_ptr<DevToolsClient>* browser_client) {
  const std::string url = web_socket_url.empty() ? endpoint.GetBrowserDebuggerUrl() : web_socket_url;
  auto client = std::make_unique<DevToolsClientImpl>(socket_factory, url, "browser");
  // The listeners are attached before a connection is attempted. The client gets plain pointers,
  // as ownership stays with the vector.
  for (const std::unique_ptr<DevToolsEventListener>& listener : devtools_event_listeners) {
    if (listener->SubscribesToBrowser()) client->AddListener(listener.get());
  }
  // The plain pointer is taken first because the move empties `client`, and the client is handed
  // over before connecting so that the caller holds it even if that fails.
  DevToolsClient* made = client.get();
  *browser_client = std::move(client);
  // Only tracing needs the browser-wide connection at once.
  if (!perf_logging_prefs.trace_categories.empty()) return made->ConnectIfNecessary();
  return Status(kOk);
}
