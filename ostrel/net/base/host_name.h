#ifndef OSTREL_NET_BASE_HOST_NAME_H_
#define OSTREL_NET_BASE_HOST_NAME_H_

#include <string>
#include <vector>

namespace ostrel::net {

// This machine's host name (gethostname); empty when it cannot be read.
std::string GetHostName();

// Looks the host up with getaddrinfo (service "http", stream sockets, any
// family, canonical names wanted) and appends, in result order, the canonical
// name of every result that carries one; repeated names are kept. False when
// the lookup fails.
bool GetCanonicalHostNames(const std::string& host, std::vector<std::string>* names);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_HOST_NAME_H_
