/*
 * Vets a request by its header values: each check returns a reason to refuse, or nothing.
 * VetHostAndOrigin first sorts both headers into local and not local, then applies the rule for
 * localhost origins before those of either mode. Just in remote mode, and for a host that is not
 * local, does it ask the LocalMachine, whose name lookup can block.
 */
#include "velmoradriver/server/request_vetting.h"

#include <vector>

#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/url_util.h"
#include "ostrel/url/url.h"

namespace {

bool IsLocalOrigin(const std::string& origin) {
  return !origin.empty() && ostrel::net::IsLocalhost(ostrel::Url(origin));
}

bool IsLocalHost(const std::string& host) {
  return !host.empty() && ostrel::net::IsLocalhost(ostrel::Url("http://" + host));
}

std::optional<std::string> VetInterfaceAddressHost(const std::string& host, const ostrel::Url& host_url,
                                                   LocalMachine& local_machine) {
  const std::optional<ostrel::net::IPAddress> address =
      ostrel::net::IPAddress::FromIPLiteral(host_url.HostNoBrackets());
  ostrel::net::NetworkInterfaceList networks;
  if (address && local_machine.GetNetworkList(&networks)) {
    for (const ostrel::net::NetworkInterface& network : networks) {
      // Parsed addresses are compared, so neither the port nor the brackets of an IPv6 host
      // matter.
      if (network.address == *address) return std::nullopt;
    }
  }
  return "Rejecting request with host: " + host + " address: " + (address ? address->ToString() : "");
}

std::optional<std::string> VetHostNameHost(const std::string& host, const std::string& host_name,
                                           LocalMachine& local_machine) {
  // A host may be addressed by the first label of its canonical name alone.
  const bool is_short_name = host_name.find('.') == std::string::npos;
  for (const std::string& name : local_machine.GetCanonicalHostNames()) {
    // The added dot keeps a short name to a whole label: "builder" matches "builder.corp.example",
    // "build" does not. "builder.corp" contains a dot and so has to equal a full name.
    if (name == host_name || (is_short_name && ostrel::StartsWith(name, host_name + "."))) return std::nullopt;
  }
  return "Unable find match for host: " + host;
}

}  // namespace

std::optional<std::string> VetFetchSite(const std::string& origin, const std::string& sec_fetch_site) {
  if (!origin.empty() || sec_fetch_site.empty() || sec_fetch_site == "none" || sec_fetch_site == "same-origin")
    return std::nullopt;
  return "Rejecting request from a web page with Sec-Fetch-Site: " + sec_fetch_site;
}

std::optional<std::string> VetHostAndOrigin(const std::string& host, const std::string& origin, bool allow_remote,
                                            bool allow_list_empty, LocalMachine& local_machine) {
  const bool origin_local = IsLocalOrigin(origin);
  const bool host_local = IsLocalHost(host);
  // A page on this machine must not reach a driver it addresses by another
  // name (DNS rebinding).
  if (origin_local && !host_local) return "Rejecting request with localhost origin but host: " + host;

  // The origin "null" is neither empty nor local, so it counts as foreign.
  const bool foreign_origin = !origin.empty() && !origin_local;
  if (!allow_remote) {
    if (foreign_origin) return "Rejecting request with non-local origin: " + origin;
    // An absent host passes here, but not beside a local origin, which was refused above.
    if (!host.empty() && !host_local) return "Rejecting request with non-local host: " + host;
    return std::nullopt;
  }

  if (foreign_origin && !allow_list_empty) return "Rejecting request with origin set: " + origin;
  if (host.empty() || host_local) return std::nullopt;

  const ostrel::Url host_url("http://" + host);
  if (host_url.HostIsIPAddress()) return VetInterfaceAddressHost(host, host_url, local_machine);
  return VetHostNameHost(host, host_url.host(), local_machine);
}
