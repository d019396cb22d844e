#ifndef OSTREL_NET_BASE_ADDRESS_LIST_H_
#define OSTREL_NET_BASE_ADDRESS_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/net/base/ip_endpoint.h"

struct addrinfo;

namespace ostrel::net {

// An ordered list of end points to try, with the canonical name that name
// resolution reported (empty when none was asked for or given).
class AddressList {
 public:
  using const_iterator = std::vector<IPEndPoint>::const_iterator;

  AddressList() = default;
  explicit AddressList(const IPEndPoint& endpoint) : endpoints_{endpoint} {}

  // The IPv4 and IPv6 results in order, each with the given port; the
  // canonical name of the first result that carries one.
  static AddressList CreateFromAddrinfo(const addrinfo* head, uint16_t port);

  // Removes repeated end points; the first occurrence keeps its place.
  void Deduplicate();

  void push_back(const IPEndPoint& endpoint) { endpoints_.push_back(endpoint); }
  void insert_front(const IPEndPoint& endpoint) { endpoints_.insert(endpoints_.begin(), endpoint); }
  size_t size() const { return endpoints_.size(); }
  bool empty() const { return endpoints_.empty(); }
  const IPEndPoint& operator[](size_t index) const { return endpoints_[index]; }
  const IPEndPoint& front() const { return endpoints_.front(); }
  const_iterator begin() const { return endpoints_.begin(); }
  const_iterator end() const { return endpoints_.end(); }
  const std::vector<IPEndPoint>& endpoints() const { return endpoints_; }

  const std::string& canonical_name() const { return canonical_name_; }
  void set_canonical_name(const std::string& name) { canonical_name_ = name; }

 private:
  std::vector<IPEndPoint> endpoints_;
  std::string canonical_name_;
};

enum class AddressFamily { kUnspecified, kIPv4, kIPv6 };

struct HostResolveOptions {
  AddressFamily family = AddressFamily::kUnspecified;
  bool want_canonical_name = false;
};

// Resolves a host name (or IP literal) for stream sockets with getaddrinfo,
// blocking the calling thread. Returns OK, or ERR_NAME_NOT_RESOLVED when the
// lookup fails or gives no address (*list is then empty). Repeated results are
// removed.
int ResolveHost(const std::string& host, uint16_t port, const HostResolveOptions& options, AddressList* list);

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_ADDRESS_LIST_H_
