#ifndef OSTREL_NET_BASE_URL_UTIL_H_
#define OSTREL_NET_BASE_URL_UTIL_H_

#include "ostrel/url/url.h"

namespace ostrel::net {

// Whether the URL names this machine: its host (without IPv6 brackets) is an
// IP literal that is a loopback address (127.0.0.0/8 or ::1), or a name that,
// in lower case and without one trailing dot, is "localhost" or ends with
// ".localhost". An invalid URL has no host and is not local.
bool IsLocalhost(const Url& url);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_URL_UTIL_H_
