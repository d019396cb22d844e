#include "ostrel/url/url.h"

#include <boost/url.hpp>
#include <optional>

#include "ostrel/base/strings/string_util.h"

namespace ostrel {
namespace {

namespace urls = boost::urls;

constexpr int kMaxPort = 65535;

// The parser accepts text right after an IP literal as the start of the path
// ("http://127.0.0.1abc" parses as host 127.0.0.1, path "abc"). RFC 3986 wants
// such a path to be empty or to begin with "/", so anything else is refused:
// otherwise "127.0.0.1abc" would pass for a loopback host.
bool HasWellFormedPath(const urls::url_view_base& url) {
  const std::string_view path = url.encoded_path();
  return !url.has_authority() || path.empty() || path.front() == '/';
}

// The parser keeps only the low 16 bits of a larger port number.
bool HasValidPort(const urls::url_view_base& url) {
  int value = 0;
  for (char digit : url.port()) {
    value = value * 10 + (digit - '0');
    if (value > kMaxPort) return false;
  }
  return true;
}

// Normalisation keeps ".." segments that would climb above the root
// ("/../b"); RFC 3986 reference resolution drops them ("/b").
std::string DropLeadingParentSegments(std::string_view path) {
  while (path.starts_with("/../")) path.remove_prefix(3);
  if (path == "/..") return "/";
  return std::string(path);
}

// Sets the path of a URL with a host; an empty path becomes "/". The setter
// writes "/" as "/./", so that case goes through set_path_absolute.
void SetAbsolutePath(const std::string& path, urls::url* url) {
  if (path == url->encoded_path() && !path.empty()) return;
  if (path.empty() || path == "/") {
    url->set_encoded_path("");
    url->set_path_absolute(true);
  } else {
    url->set_encoded_path(path);
  }
}

// The canonical form of an already parsed URL, or nothing when it breaks one
// of the rules above.
std::optional<urls::url> Canonicalize(const urls::url_view_base& parsed) {
  if (!HasWellFormedPath(parsed) || !HasValidPort(parsed)) return std::nullopt;
  urls::url url(parsed);
  url.normalize();
  if (url.host_type() == urls::host_type::ipv6) url.set_host_ipv6(url.host_ipv6_address());
  if (url.has_authority()) SetAbsolutePath(DropLeadingParentSegments(url.encoded_path()), &url);
  return url;
}

}  // namespace

Url::Url(std::string_view text) {
  const boost::system::result<urls::url_view> parsed = urls::parse_uri(text);
  if (!parsed) return;
  const std::optional<urls::url> url = Canonicalize(*parsed);
  if (!url) return;

  valid_ = true;
  spec_ = url->buffer();
  scheme_ = url->scheme();
  host_ = url->encoded_host();
  host_is_ip_address_ = url->host_type() == urls::host_type::ipv4 || url->host_type() == urls::host_type::ipv6;
  if (!url->port().empty()) port_ = url->port_number();
  path_ = url->encoded_path();
  query_ = url->encoded_query();
}

std::string Url::HostNoBrackets() const {
  if (host_.size() >= 2 && host_.front() == '[' && host_.back() == ']') return host_.substr(1, host_.size() - 2);
  return host_;
}

bool Url::HostIsInDomain(std::string_view domain) const {
  if (domain.empty() || host_.size() < domain.size()) return false;
  if (!EndsWith(host_, domain, CompareCase::INSENSITIVE_ASCII)) return false;
  return host_.size() == domain.size() || host_[host_.size() - domain.size() - 1] == '.';
}

int Url::EffectivePort() const {
  if (port_ != -1) return port_;
  if (SchemeIs("http") || SchemeIs("ws")) return 80;
  if (SchemeIs("https") || SchemeIs("wss")) return 443;
  return -1;
}

Url Url::Resolve(std::string_view relative) const {
  if (!valid_) return Url();
  const boost::system::result<urls::url_view> reference = urls::parse_uri_reference(relative);
  if (!reference) return Url();
  urls::url resolved;
  if (!urls::resolve(urls::url_view(spec_), *reference, resolved)) return Url();
  return Url(resolved.buffer());
}

Url Url::ReplaceScheme(std::string_view scheme) const {
  if (!valid_) return Url();
  urls::url replaced(spec_);
  try {
    replaced.set_scheme(scheme);
  } catch (const boost::system::system_error&) {
    return Url();
  }
  return Url(replaced.buffer());
}

bool IsIPAddressLiteral(std::string_view host) {
  if (urls::parse_ipv4_address(host)) return true;
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         urls::parse_ipv6_address(host.substr(1, host.size() - 2)).has_value();
}

}  // namespace ostrel
