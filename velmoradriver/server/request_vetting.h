#ifndef VELMORADRIVER_SERVER_REQUEST_VETTING_H_
#define VELMORADRIVER_SERVER_REQUEST_VETTING_H_

#include <optional>
#include <string>

#include "velmoradriver/server/local_machine.h"

// The body of the HTTP 500 that answers a refused request.
inline constexpr char kHostOrOriginRefusal[] =
    "Host header or origin header is specified and is not whitelisted or localhost.";

// Decides from a request's "Host" and "Origin" header values (empty when
// absent) whether it may reach the driver. A request passes when both are
// absent or name this machine; with remote access allowed, a host that names
// one of this machine's interface addresses or host names passes too, and a
// foreign origin passes only while the allow-list is empty. Returns nothing
// for a request that passes, else the reason to log.
std::optional<std::string> VetHostAndOrigin(const std::string& host, const std::string& origin, bool allow_remote,
                                            bool allow_list_empty, LocalMachine& local_machine);

// A web page's no-cors request (an image, a link) carries no "Origin" but a
// "Sec-Fetch-Site" header, which WebDriver clients never send. Refuses a
// request without an origin whose "Sec-Fetch-Site" (empty when absent) is
// other than "none" or "same-origin"; requests with an origin are left to
// VetHostAndOrigin. Returns nothing for a request that passes, else the
// reason to log.
std::optional<std::string> VetFetchSite(const std::string& origin, const std::string& sec_fetch_site);

#endif  // VELMORADRIVER_SERVER_REQUEST_VETTING_H_
