#ifndef OSTREL_URL_URL_H_
#define OSTREL_URL_URL_H_

#include <string>
#include <string_view>

namespace ostrel {

// An absolute URL (RFC 3986), parsed and put in canonical form: scheme and
// host in lower case, percent escapes normalised, dot segments removed, and
// the path "/" when a URL with a host has none. An unparsable text gives an
// invalid Url whose parts are all empty.
class Url {
 public:
  Url() = default;
  explicit Url(std::string_view text);

  bool is_valid() const { return valid_; }
  // The canonical text.
  const std::string& spec() const { return spec_; }

  const std::string& scheme() const { return scheme_; }
  bool SchemeIs(std::string_view lower_case_scheme) const { return valid_ && scheme_ == lower_case_scheme; }
  bool SchemeIsHTTPOrHTTPS() const { return SchemeIs("http") || SchemeIs("https"); }
  bool SchemeIsWSOrWSS() const { return SchemeIs("ws") || SchemeIs("wss"); }

  // As written in the URL: an IPv6 host keeps its brackets ("[::1]").
  const std::string& host() const { return host_; }
  std::string HostNoBrackets() const;
  // Whether the host is an IPv4 address or a bracketed IPv6 address.
  bool HostIsIPAddress() const { return host_is_ip_address_; }
  // Whether the host is `domain` or lies under it (ends with "." and
  // `domain`), ignoring ASCII case.
  bool HostIsInDomain(std::string_view domain) const;

  // The port written in the URL, or -1 when there is none.
  int port() const { return port_; }
  // The port, or the scheme's default (http and ws 80, https and wss 443),
  // or -1 when there is neither.
  int EffectivePort() const;

  // Percent-encoded, without the "?" and the fragment.
  const std::string& path() const { return path_; }
  // Percent-encoded, without the "?"; empty when there is none.
  const std::string& query() const { return query_; }

  // The URL that `relative` refers to with this URL as base (RFC 3986,
  // section 5). Invalid when this URL or the reference is.
  Url Resolve(std::string_view relative) const;
  // This URL with another scheme; invalid when the scheme is not a valid one.
  Url ReplaceScheme(std::string_view scheme) const;

  friend bool operator==(const Url& a, const Url& b) { return a.valid_ == b.valid_ && a.spec_ == b.spec_; }

 private:
  bool valid_ = false;
  std::string spec_;
  std::string scheme_;
  std::string host_;
  bool host_is_ip_address_ = false;
  int port_ = -1;
  std::string path_;
  std::string query_;
};

// Whether a host as written in a URL is an IPv4 address in dotted decimal or
// a bracketed IPv6 address.
bool IsIPAddressLiteral(std::string_view host);

}  // namespace ostrel

#endif  // OSTREL_URL_URL_H_
