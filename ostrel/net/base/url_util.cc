/*
 * Decides from the host text alone whether a URL is local, without a name lookup.
 */
#include "ostrel/net/base/url_util.h"

#include <optional>
#include <string>

#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/base/ip_address.h"

namespace ostrel::net {

bool IsLocalhost(const Url& url) {
  if (url.HostIsIPAddress()) {
    const std::optional<IPAddress> address = IPAddress::FromIPLiteral(url.HostNoBrackets());
    return address && address->IsLoopback();
  }
  std::string_view host = url.host();
  if (host.empty()) return false;
  // Removes a single dot: "localhost.." becomes "localhost.", which matches neither form below.
  // The check for an empty host must come first, as back() needs a character.
  if (host.back() == '.') host.remove_suffix(1);
  const std::string name = ToLowerASCII(host);
  return name == "localhost" || EndsWith(name, ".localhost");
}

}  // namespace ostrel::net
