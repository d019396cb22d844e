#ifndef VELMORADRIVER_HALVEX_DEVTOOLS_ENDPOINT_H_
#define VELMORADRIVER_HALVEX_DEVTOOLS_ENDPOINT_H_

#include <string>

#include "ostrel/url/url.h"
#include "velmoradriver/net/net_util.h"

// Where a browser's DevTools HTTP service listens, and the URLs of its
// endpoints. Every URL is given in canonical form.
class DevToolsEndpoint {
 public:
  // An invalid endpoint.
  DevToolsEndpoint();
  // On "localhost".
  explicit DevToolsEndpoint(int port);
  explicit DevToolsEndpoint(const NetAddress& address);

  bool IsValid() const;
  // The host and the effective port.
  NetAddress Address() const;

  // WebSocket URLs: "wss" for an https endpoint, "ws" otherwise.
  std::string GetBrowserDebuggerUrl() const;
  std::string GetDebuggerUrl(const std::string& id) const;

  std::string GetVersionUrl() const;
  std::string GetListUrl() const;
  std::string GetCloseUrl(const std::string& id) const;
  std::string GetActivateUrl(const std::string& id) const;

 private:
  std::string GetWebSocketUrl(const std::string& path) const;

  ostrel::Url url_;
};

#endif  // VELMORADRIVER_HALVEX_DEVTOOLS_ENDPOINT_H_
