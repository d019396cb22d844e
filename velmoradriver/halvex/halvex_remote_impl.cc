/*
 * Completes BrowserImpl for a browser reached only through DevTools: the base takes over the
 * clients and listeners, while the overrides here answer without sending a command.
 */
#include "velmoradriver/halvex/halvex_remote_impl.h"

#include <utility>

#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_http_client.h"

RemoteBrowser::RemoteBrowser(std::unique_ptr<DevToolsHttpClient> http_client,
                             std::unique_ptr<DevToolsClient> browser_wide_client,
                             std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                             const std::string& page_load_strategy)
    : BrowserImpl(std::move(http_client), std::move(browser_wide_client), std::move(devtools_event_listeners),
                  page_load_strategy) {}

RemoteBrowser::~RemoteBrowser() = default;

// The out pointer is left untouched, so a caller must check the status before using it.
Status RemoteBrowser::GetAsDesktop(DesktopBrowser** /*desktop*/) {
  return Status(kUnknownError, "operation is unsupported with remote debugging");
}

// The machine the browser runs on is not known.
std::string RemoteBrowser::GetOperatingSystemName() { return std::string(); }

// Reports success, so callers need no special case for an attached browser.
Status RemoteBrowser::QuitImpl() { return Status(kOk); }
