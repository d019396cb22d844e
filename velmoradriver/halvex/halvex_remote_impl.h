#ifndef VELMORADRIVER_HALVEX_HALVEX_REMOTE_IMPL_H_
#define VELMORADRIVER_HALVEX_HALVEX_REMOTE_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "velmoradriver/halvex/browser_impl.h"
#include "velmoradriver/status.h"

// A running browser that the driver attached to through its debugger address
// and did not start: it has no desktop operations, and quitting leaves it
// running.
class RemoteBrowser : public BrowserImpl {
 public:
  RemoteBrowser(std::unique_ptr<DevToolsHttpClient> http_client, std::unique_ptr<DevToolsClient> browser_wide_client,
                std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners,
                const std::string& page_load_strategy);
  ~RemoteBrowser() override;

  // Browser:
  Status GetAsDesktop(DesktopBrowser** desktop) override;
  std::string GetOperatingSystemName() override;

 protected:
  Status QuitImpl() override;
};

#endif  // VELMORADRIVER_HALVEX_HALVEX_REMOTE_IMPL_H_
