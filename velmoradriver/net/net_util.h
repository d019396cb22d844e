#ifndef VELMORADRIVER_NET_NET_UTIL_H_
#define VELMORADRIVER_NET_NET_UTIL_H_

#include <string>

#include "ostrel/base/time.h"

namespace ostrel::net {
class URLLoaderFactory;
}  // namespace ostrel::net

// The address of a browser's DevTools HTTP service.
class NetAddress {
 public:
  // Host "" and port -1.
  NetAddress();
  // On "localhost".
  explicit NetAddress(int port);
  NetAddress(const std::string& host, int port);

  bool IsValid() const;
  // "<host>:<port>"; an IPv6 host is written without brackets.
  std::string ToString() const;

  const std::string& host() const { return host_; }
  int port() const { return port_; }

 private:
  std::string host_;
  int port_;
};

inline constexpr ostrel::TimeDelta kFetchTimeout = ostrel::TimeDelta::FromSeconds(10);

// A blocking GET of `url` through `factory`, run on a sequence of the thread
// pool. True only for status 200 with a body, which is then moved into
// `response`; otherwise `response` is left as it was. Must not be called on
// the thread that `factory` hands its requests to: it would never start them.
bool Fetch(const std::string& url, ostrel::net::URLLoaderFactory* factory, std::string* response,
           ostrel::TimeDelta timeout = kFetchTimeout);

#endif  // VELMORADRIVER_NET_NET_UTIL_H_
