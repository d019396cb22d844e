/*
 * Derives each DevTools address from one stored base URL: a getter resolves a relative path
 * against it, and the WebSocket getters then also swap the scheme. A default-constructed endpoint
 * has no base URL to resolve against, so IsValid is the check to make before using the others.
 */
#include "velmoradriver/halvex/devtools_endpoint.h"

DevToolsEndpoint::DevToolsEndpoint() = default;

DevToolsEndpoint::DevToolsEndpoint(int port) : DevToolsEndpoint(NetAddress(port)) {}

DevToolsEndpoint::DevToolsEndpoint(const NetAddress& address) : url_("http://" + address.ToString()) {}

bool DevToolsEndpoint::IsValid() const { return url_.is_valid(); }

NetAddress DevToolsEndpoint::Address() const { return NetAddress(url_.HostNoBrackets(), url_.EffectivePort()); }

std::string DevToolsEndpoint::GetBrowserDebuggerUrl() const { return GetWebSocketUrl("devtools/browser/"); }

std::string DevToolsEndpoint::GetDebuggerUrl(const std::string& id) const {
  return GetWebSocketUrl("devtools/page/" + id);
}

std::string DevToolsEndpoint::GetVersionUrl() const { return url_.Resolve("json/version").spec(); }

std::string DevToolsEndpoint::GetListUrl() const { return url_.Resolve("json/list").spec(); }

std::string DevToolsEndpoint::GetCloseUrl(const std::string& id) const {
  return url_.Resolve("json/close/" + id).spec();
}

std::string DevToolsEndpoint::GetActivateUrl(const std::string& id) const {
  return url_.Resolve("json/activate/" + id).spec();
}

// For id A on port 9222, the path devtools/page/A is resolved under the http base and then becomes
// ws, with host and port unchanged.
std::string DevToolsEndpoint::GetWebSocketUrl(const std::string& path) const {
  return url_.Resolve(path).ReplaceScheme(url_.SchemeIs("https") ? "wss" : "ws").spec();
}
