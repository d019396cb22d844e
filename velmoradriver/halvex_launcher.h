#ifndef VELMORADRIVER_HALVEX_LAUNCHER_H_
#define VELMORADRIVER_HALVEX_LAUNCHER_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/time.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/status.h"

namespace ostrel::net {
class URLLoaderFactory;
}  // namespace ostrel::net
class Browser;
class DeviceManager;
class DevToolsEventListener;
struct Capabilities;

// How a launch waits, besides what the capabilities ask.
struct BrowserLaunchOptions {
  // How long a started desktop browser has to open its DevTools port.
  ostrel::TimeDelta start_wait = ostrel::TimeDelta::FromSeconds(60);
};

// The browser of a new session, its version checked: attached at the
// capabilities' debugger address, started on an Android device, played back
// from the driver log named by "devtools-replay", or else started on this
// machine; in that order. The listeners pass to the new browser. `w3c` is the
// session's dialect. Runs on the session's thread and blocks it.
Status LaunchBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                     DeviceManager* device_manager, const Capabilities& capabilities,
                     std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                     std::unique_ptr<Browser>* browser, bool w3c, const BrowserLaunchOptions& options = {});

// Starts a browser process on this machine. A start that fails leaves no
// process and no temporary directory of its own behind.
Status LaunchDesktopBrowser(ostrel::net::URLLoaderFactory* factory, const SyncWebSocketFactory& socket_factory,
                            const Capabilities& capabilities,
                            std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                            std::unique_ptr<Browser>* browser, bool w3c, const BrowserLaunchOptions& options = {});

// The DevTools port that a browser wrote into "DevToolsActivePort" in its
// profile: the first of at least two non-empty lines.
Status ParseDevToolsActivePortFile(const ostrel::FilePath& user_data_dir, int* port);

// How a process ended, by its termination status, as the start-failure
// message words it.
std::string DescribeBrowserExit(int termination_status);

#endif  // VELMORADRIVER_HALVEX_LAUNCHER_H_
