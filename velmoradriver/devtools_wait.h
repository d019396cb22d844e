#ifndef VELMORADRIVER_DEVTOOLS_WAIT_H_
#define VELMORADRIVER_DEVTOOLS_WAIT_H_

#include <memory>
#include <string>

#include "velmoradriver/halvex/devtools_endpoint.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/status.h"

namespace ostrel::net {
class URLLoaderFactory;
}  // namespace ostrel::net
struct Capabilities;
class DevToolsHttpClient;

// Which way the browser was reached; it only words the version refusal.
enum class LaunchKind : int { kRemote = 0, kDesktop = 1, kAndroid = 2, kReplay = 3 };

// The browser major version this driver is made for; the next one is
// accepted with a warning.
inline constexpr int kSupportedBrowserMajorVersion = 94;

// Makes the DevTools HTTP client of `endpoint`, waits up to `wait_seconds`
// for the browser to answer, checks its version and waits, within the same
// time, for a page target. `retry` becomes true once the browser answered
// and false when its version is refused. `binary_path` names a desktop
// browser in the refusal.
Status WaitForDevToolsAndCheckVersion(const DevToolsEndpoint& endpoint,
                                      ostrel::net::URLLoaderFactory* url_loader_factory,
                                      const SyncWebSocketFactory& socket_factory, const Capabilities& capabilities,
                                      int wait_seconds, std::unique_ptr<DevToolsHttpClient>* user_client, bool* retry,
                                      LaunchKind kind, const std::string& binary_path);

#endif  // VELMORADRIVER_DEVTOOLS_WAIT_H_
