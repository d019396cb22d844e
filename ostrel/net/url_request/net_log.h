#ifndef OSTREL_NET_URL_REQUEST_NET_LOG_H_
#define OSTREL_NET_URL_REQUEST_NET_LOG_H_

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::net::url_request {

// The events of one request, kept with it for inspection.
class NetLog {
 public:
  struct Entry {
    std::string type;
    std::string text;
  };

  void AddEntry(std::string_view type, std::string_view text) {
    entries_.push_back({std::string(type), std::string(text)});
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_NET_LOG_H_
