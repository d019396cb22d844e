#ifndef OSTREL_NET_BASE_HTTP_RESPONSE_HEADERS_H_
#define OSTREL_NET_BASE_HTTP_RESPONSE_HEADERS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::net {

// The status line and headers of an HTTP response. Header names compare
// without regard to ASCII case.
class HttpResponseHeaders {
 public:
  // The raw block: the status line, then "Name: value" lines, separated by
  // "\r\n" or "\n"; reading stops at the first empty line. Lines without a
  // colon are ignored.
  explicit HttpResponseHeaders(std::string_view raw_headers);

  const std::string& GetStatusLine() const { return status_line_; }
  // The three-digit code of a status line "HTTP/<version> <code> ...", or 0
  // when the status line is not of that form.
  int response_code() const { return response_code_; }

  bool HasHeader(std::string_view name) const;
  // The values of every line of that header, in order, joined with ", ".
  bool GetNormalizedHeader(std::string_view name, std::string* value) const;
  // Gives the values of a header one at a time, list headers split at commas
  // (outside quoted strings). Start with *iterator = 0; false when no value
  // is left.
  bool EnumerateHeader(size_t* iterator, std::string_view name, std::string* value) const;
  // Whether one of the header's values equals `value`, ignoring ASCII case.
  bool HasHeaderValue(std::string_view name, std::string_view value) const;

 private:
  struct Header {
    std::string lower_name;
    std::string value;
  };

  std::string status_line_;
  int response_code_ = 0;
  // One entry per header line, as received.
  std::vector<Header> lines_;
  // One entry per value, list headers split.
  std::vector<Header> values_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_HTTP_RESPONSE_HEADERS_H_
