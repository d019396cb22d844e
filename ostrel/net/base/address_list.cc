/*
 * Resolves host names to end points through getaddrinfo. ResolveHost empties the output, runs the
 * lookup, converts the result chain with CreateFromAddrinfo and then removes repeats.
 */
#include "ostrel/net/base/address_list.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <set>

#include "ostrel/net/base/net_errors.h"

namespace ostrel::net {
namespace {

int ToNativeFamily(AddressFamily family) {
  switch (family) {
    case AddressFamily::kIPv4:
      return AF_INET;
    case AddressFamily::kIPv6:
      return AF_INET6;
    case AddressFamily::kUnspecified:
      break;
  }
  return AF_UNSPEC;
}

}  // namespace

AddressList AddressList::CreateFromAddrinfo(const addrinfo* head, uint16_t port) {
  AddressList list;
  for (const addrinfo* ai = head; ai != nullptr; ai = ai->ai_next) {
    IPEndPoint endpoint;
    // An entry that does not convert is skipped whole, so its canonical name is not considered
    // either.
    if (!endpoint.FromSockAddr(ai->ai_addr, ai->ai_addrlen)) continue;
    list.push_back(IPEndPoint(endpoint.address(), port));
    if (list.canonical_name_.empty() && ai->ai_canonname != nullptr) list.canonical_name_ = ai->ai_canonname;
  }
  return list;
}

void AddressList::Deduplicate() {
  std::set<IPEndPoint> seen;
  // insert().second is false for an end point already seen. The set is captured by reference so
  // that copies of the predicate share it.
  std::erase_if(endpoints_, [&seen](const IPEndPoint& endpoint) { return !seen.insert(endpoint).second; });
}

int ResolveHost(const std::string& host, uint16_t port, const HostResolveOptions& options, AddressList* list) {
  *list = AddressList();
  // getaddrinfo would stop at an embedded NUL and resolve a different name.
  if (host.find('\0') != std::string::npos) return ERR_NAME_NOT_RESOLVED;
  addrinfo hints{};
  hints.ai_family = ToNativeFamily(options.family);
  // Without a socket type, getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  if (options.want_canonical_name) hints.ai_flags |= AI_CANONNAME;
  addrinfo* head = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &head) != 0) return ERR_NAME_NOT_RESOLVED;
  // Frees the chain on return, after the list has been built from it.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> results(head, &freeaddrinfo);
  *list = AddressList::CreateFromAddrinfo(head, port);
  list->Deduplicate();
  return list->empty() ? ERR_NAME_NOT_RESOLVED : OK;
}

}  // namespace ostrel::net
