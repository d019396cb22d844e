#ifndef VELMORADRIVER_SERVER_ALLOWED_IPS_H_
#define VELMORADRIVER_SERVER_ALLOWED_IPS_H_

#include <string>
#include <vector>

#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/server/http_server_response_info.h"

// Builds the list of peers allowed to connect from the comma-separated value
// of "allowed-ips". Entries may be written in brackets; an IPv4 entry also
// admits its IPv4-mapped IPv6 form and the reverse, and a non-empty list
// always admits the loopback addresses. False at the first entry that is not
// an IP address, with that entry (trimmed, brackets kept) in `bad_entry`.
bool ParseAllowList(const std::string& value, std::vector<ostrel::net::IPAddress>* allow_list, std::string* bad_entry);

// Whether the peer may send requests; an empty list admits every peer.
bool IsPeerAllowed(const std::vector<ostrel::net::IPAddress>& allow_list, const ostrel::net::IPEndPoint& peer);

// Logs the refused peer and makes the HTTP 401 that answers it.
ostrel::net::HttpServerResponseInfo RefuseUnauthorizedPeer(const ostrel::net::IPEndPoint& peer);

#endif  // VELMORADRIVER_SERVER_ALLOWED_IPS_H_
