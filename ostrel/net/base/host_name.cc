/*
 * Reads the machine's own host name and collects the canonical names getaddrinfo reports for a
 * host. Failure shows as an empty string or as false.
 */
#include "ostrel/net/base/host_name.h"

#include <limits.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace ostrel::net {

std::string GetHostName() {
  char buffer[HOST_NAME_MAX + 1];
  if (gethostname(buffer, sizeof(buffer)) != 0) return std::string();
  // POSIX leaves a truncated name without its terminator.
  buffer[HOST_NAME_MAX] = '\0';
  return buffer;
}

bool GetCanonicalHostNames(const std::string& host, std::vector<std::string>* names) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* head = nullptr;
  if (getaddrinfo(host.c_str(), "http", &hints, &head) != 0) return false;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> results(head, &freeaddrinfo);
  for (const addrinfo* ai = head; ai != nullptr; ai = ai->ai_next) {
    // Names are appended, so what the caller already had in the vector stays. Entries without a
    // name are passed over, and true can come with nothing added.
    if (ai->ai_canonname != nullptr) names->push_back(ai->ai_canonname);
  }
  return true;
}

}  // namespace ostrel::net
