/*
 * Turns the text of an allow list into addresses, checks peers against them and makes the answer
 * for a refused peer. Both the IPv4 and the mapped IPv6 form are stored while parsing, so the
 * check for a peer can be a plain comparison.
 */
#include "velmoradriver/server/allowed_ips.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"

using ostrel::net::IPAddress;

namespace {

std::optional<IPAddress> ParseEntry(std::string_view entry) {
  // Brackets come off only as a pair, so "[::1]" becomes "::1". The size is tested first because
  // front() and back() are undefined on an empty view.
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
  return IPAddress::FromIPLiteral(entry);
}

}  // namespace

bool ParseAllowList(const std::string& value, std::vector<IPAddress>* allow_list, std::string* bad_entry) {
  std::vector<std::string_view> entries =
      ostrel::SplitStringViews(value, ",", ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_ALL);
  for (std::string_view raw_entry : entries) {
    std::string_view entry = ostrel::TrimString(raw_entry, ostrel::kWhitespaceASCII, ostrel::TRIM_ALL);
    std::optional<IPAddress> address = ParseEntry(entry);
    if (!address) {
      *bad_entry = std::string(entry);
      // The addresses before the bad entry are already in allow_list at this point.
      return false;
    }
    allow_list->push_back(*address);
    // A dual-stack listener may see the same peer in either form.
    if (address->IsIPv4())
      allow_list->push_back(ostrel::net::ConvertIPv4ToIPv4MappedIPv6(*address));
    else if (address->IsIPv4MappedIPv6())
      allow_list->push_back(ostrel::net::ConvertIPv4MappedIPv6ToIPv4(*address));
  }
  // An empty value must add nothing: with loopback addresses in it, the list would no longer admit
  // every peer.
  if (!entries.empty()) {
    allow_list->push_back(IPAddress::IPv4Localhost());
    allow_list->push_back(IPAddress::IPv6Localhost());
    allow_list->push_back(ostrel::net::ConvertIPv4ToIPv4MappedIPv6(IPAddress::IPv4Localhost()));
  }
  return true;
}

bool IsPeerAllowed(const std::vector<IPAddress>& allow_list, const ostrel::net::IPEndPoint& peer) {
  // Only the address is compared; the peer's port plays no part.
  return allow_list.empty() || std::find(allow_list.begin(), allow_list.end(), peer.address()) != allow_list.end();
}

ostrel::net::HttpServerResponseInfo RefuseUnauthorizedPeer(const ostrel::net::IPEndPoint& peer) {
  LOG(WARNING) << "unauthorized access from " << peer.ToString();
  ostrel::net::HttpServerResponseInfo response(401);
  response.SetBody("Unauthorized access", "text/plain");
  return response;
}
