// The window commands that read, add and delete the cookies the current
// frame's page can see. The browser keeps the cookies; these handlers move
// them between its fields and the WebDriver cookie object.

#include "velmoradriver/cookie_commands.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/time.h"
#include "ostrel/url/url.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/navigation_commands.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/session.h"

namespace {

// The lifetime a legacy session gives a cookie without an expiry: twenty
// 365-day years.
constexpr double kLegacyCookieLifetimeSeconds = 6.3072e8;

// One cookie as the browser reports it.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path;
  std::string same_site;
  // Whole seconds since the Unix epoch. It stays 0 when the browser's value is absent, not a
  // number or too large to keep.
  int64_t expiry = 0;
  bool http_only = false;
  bool secure = false;
  // Decides whether the cookie is reported with an expiry at all, whatever `expiry` holds.
  bool session = false;
};

// Fields of another kind than expected keep their defaults.
Cookie CookieFromBrowser(const ostrel::DictionaryValue& entry) {
  Cookie cookie;
  entry.GetString("name", &cookie.name);
  entry.GetString("value", &cookie.value);
  entry.GetString("domain", &cookie.domain);
  entry.GetString("path", &cookie.path);
  entry.GetString("sameSite", &cookie.same_site);
  double expires = 0;
  // Seconds beyond what a page script reads exactly are no date anyone set.
  if (entry.GetDouble("expires", &expires) && std::fabs(expires) <= static_cast<double>(kMaxSafeInteger)) {
    // The cast drops the fraction, so 1700000000.9 becomes 1700000000. The range check before it
    // also keeps the cast within int64_t.
    cookie.expiry = static_cast<int64_t>(expires);
  }
  entry.GetBoolean("httpOnly", &cookie.http_only);
  entry.GetBoolean("secure", &cookie.secure);
  entry.GetBoolean("session", &cookie.session);
  return cookie;
}

// Name, value and the two flags are written in every case, even when empty or false. Domain, path
// and sameSite are left out when empty, so a client can tell "not reported" from a real value.
std::unique_ptr<ostrel::DictionaryValue> CreateDictionaryFromCookie(const Cookie& cookie) {
  auto dict = std::make_unique<ostrel::DictionaryValue>();
  dict->SetString("name", cookie.name);
  dict->SetString("value", cookie.value);
  if (!cookie.domain.empty()) dict->SetString("domain", cookie.domain);
  if (!cookie.path.empty()) dict->SetString("path", cookie.path);
  // A session cookie gets no "expiry" key: one that arrives with expires -1 and session true shows
  // neither field.
  if (!cookie.session) SetSafeInt(dict.get(), "expiry", cookie.expiry);
  dict->SetBoolean("httpOnly", cookie.http_only);
  dict->SetBoolean("secure", cookie.secure);
  if (!cookie.same_site.empty()) dict->SetString("sameSite", cookie.same_site);
  return dict;
}

// The URL of the current frame's document, which decides what cookies the
// page sees.
Status GetCurrentFrameUrl(Session* session, WebView* web_view, std::string* url) {
  // The frame id comes from the session, so after a switch into a subframe the cookies are looked
  // up by that frame's URL and not the top page's.
  return GetFrameUrl(web_view, session->GetCurrentFrameId(), url);
}

// `cookies` is replaced only when every entry could be read.
Status GetVisibleCookies(Session* session, WebView* web_view, std::vector<Cookie>* cookies) {
  std::string url;
  Status status = GetCurrentFrameUrl(session, web_view, &url);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::ListValue> entries;
  status = web_view->GetCookies(&entries, url);
  if (status.IsError()) return status;
  // Gathered apart from `cookies`, because a bad entry may come after good ones.
  std::vector<Cookie> read;
  for (const auto& entry : *entries) {
    const ostrel::DictionaryValue* dict = entry.GetIfDict();
    if (!dict) return Status(kUnknownError, "DevTools returns a non-dictionary cookie");
    read.push_back(CookieFromBrowser(*dict));
  }
  *cookies = std::move(read);
  return Status(kOk);
}

// Only pages with a host can carry cookies.
bool CanHoldCookies(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    if (ostrel::StartsWith(url, scheme, ostrel::CompareCase::INSENSITIVE_ASCII)) return true;
  }
  return false;
}

// A W3C session sets a named domain only for a page inside it, as a domain
// cookie; an IP address is taken as it is.
Status CheckW3CCookieDomain(const std::string& page_url, std::string* domain) {
  if (domain->empty() || ostrel::IsIPAddressLiteral(*domain)) return Status(kOk);
  // Drops one leading dot at most, so "example.com" and ".example.com" both end up as
  // ".example.com". "..example.com" keeps a dot and goes on to the host check as ".example.com".
  std::string bare = ostrel::StartsWith(*domain, ".") ? domain->substr(1) : *domain;
  // "." leaves nothing and ".m" leaves one character; both are refused before the page's host is
  // looked at.
  if (bare.size() <= 1) return Status(kInvalidCookieDomain, "invalid 'domain'");
  if (!ostrel::Url(page_url).HostIsInDomain(bare)) {
    return Status(kInvalidCookieDomain, "Cookie 'domain' mismatch");
  }
  *domain = "." + bare;
  return Status(kOk);
}

// Seconds since the Unix epoch; a negative value asks for a session cookie.
Status GetCookieExpiry(const Session& session, const ostrel::DictionaryValue& cookie, double* expiry) {
  bool has_value = false;
  if (session.w3c) {
    int64_t seconds = 0;
    // An absent expiry passes this test, since `seconds` keeps its 0 and `has_value` stays false.
    // The difference matters below: an explicit 0 is sent as 0, an absent one as -1.
    if (!GetOptionalSafeInt(cookie, "expiry", &seconds, &has_value) || seconds < 0) {
      return Status(kInvalidArgument, "invalid 'expiry'");
    }
    *expiry = has_value ? static_cast<double>(seconds) : -1;
    return Status(kOk);
  }
  double seconds = 0;
  // Legacy sessions may give fractions, so 1.5 is passed on as 1.5, but -0.5 is still refused. A
  // negative number must not get through, as it would read as a request for a session cookie.
  if (!GetOptionalDouble(cookie, "expiry", &seconds, &has_value) || seconds < 0) {
    return Status(kInvalidArgument, "invalid 'expiry'");
  }
  if (has_value) {
    *expiry = seconds;
  } else {
    // With the clock at 1700000000, a cookie without an expiry gets 1700000000 + 630720000 =
    // 2330720000.
    const int64_t now = (ostrel::Time::Now() - ostrel::Time::UnixEpoch()).InSeconds();
    *expiry = static_cast<double>(now) + kLegacyCookieLifetimeSeconds;
  }
  return Status(kOk);
}

// Stops at the first failure and returns it; cookies deleted before that stay deleted. An empty
// list succeeds without calling the browser.
Status DeleteCookies(WebView* web_view, const std::string& url, const std::vector<Cookie>& cookies) {
  for (const Cookie& cookie : cookies) {
    // Cookies of one name can differ in domain and path, so both go along to pick out this one.
    Status status = web_view->DeleteCookie(cookie.name, url, cookie.domain, cookie.path);
    if (status.IsError()) return status;
  }
  return Status(kOk);
}

}  // namespace

// `value` is set only on success. A page without cookies gives an empty list, not an error.
Status ExecuteGetCookies(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                         std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  std::vector<Cookie> cookies;
  Status status = GetVisibleCookies(session, web_view, &cookies);
  if (status.IsError()) return status;
  auto list = std::make_unique<ostrel::ListValue>();
  for (const Cookie& cookie : cookies) list->Append(CreateDictionaryFromCookie(cookie));
  *value = std::move(list);
  return Status(kOk);
}

// Reads all visible cookies and returns the first whose name matches exactly, case included. Later
// cookies of the same name are not reported.
Status ExecuteGetNamedCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  std::string name;
  if (!params.GetString("name", &name)) return Status(kInvalidArgument, "missing 'cookie name'");
  std::vector<Cookie> cookies;
  Status status = GetVisibleCookies(session, web_view, &cookies);
  if (status.IsError()) return status;
  for (const Cookie& cookie : cookies) {
    if (cookie.name == name) {
      *value = CreateDictionaryFromCookie(cookie);
      return Status(kOk);
    }
  }
  return Status(kNoSuchCookie);
}

// Checks run in a fixed order that decides which error a client sees: name and value before the
// page is asked for its URL, then the page's scheme, then the optional fields. The browser is
// called to add the cookie only after all of them pass.
Status ExecuteAddCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  const ostrel::DictionaryValue* cookie = nullptr;
  if (!params.GetDictionary("cookie", &cookie)) return Status(kInvalidArgument, "missing 'cookie'");
  std::string name;
  if (!cookie->GetString("name", &name)) return Status(kInvalidArgument, "missing 'name'");
  std::string cookie_value;
  if (!cookie->GetString("value", &cookie_value)) return Status(kInvalidArgument, "missing 'value'");

  std::string url;
  Status status = GetCurrentFrameUrl(session, web_view, &url);
  if (status.IsError()) return status;
  if (!CanHoldCookies(url)) return Status(kInvalidCookieDomain);

  std::string domain;
  if (!GetOptionalString(*cookie, "domain", &domain)) return Status(kInvalidArgument, "invalid 'domain'");
  // A legacy session skips this check, so its domain goes to the browser just as the client wrote
  // it.
  if (session->w3c) {
    status = CheckW3CCookieDomain(url, &domain);
    if (status.IsError()) return status;
  }
  // Stays "/" when the client gives no path. A path that is present but not a string, null
  // included, is an error.
  std::string path = "/";
  if (!GetOptionalString(*cookie, "path", &path)) return Status(kInvalidArgument, "invalid 'path'");
  std::string same_site;
  // The three names must match in case, so "lax" is refused. An empty string is accepted and
  // treated like an absent field.
  if (!GetOptionalString(*cookie, "sameSite", &same_site) ||
      (!same_site.empty() && same_site != "Strict" && same_site != "Lax" && same_site != "None")) {
    return Status(kInvalidArgument, "invalid 'sameSite'");
  }
  bool secure = false;
  if (!GetOptionalBool(*cookie, "secure", &secure)) return Status(kInvalidArgument, "invalid 'secure'");
  bool http_only = false;
  if (!GetOptionalBool(*cookie, "httpOnly", &http_only)) return Status(kInvalidArgument, "invalid 'httpOnly'");
  double expiry = 0;
  status = GetCookieExpiry(*session, *cookie, &expiry);
  if (status.IsError()) return status;

  return web_view->AddCookie(name, url, cookie_value, domain, path, same_site, secure, http_only, expiry);
}

Status ExecuteDeleteCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  std::string name;
  if (!params.GetString("name", &name)) return Status(kInvalidArgument, "missing 'name'");
  // GetVisibleCookies does not hand back the URL it used, so it is fetched here for the deletions.
  std::string url;
  Status status = GetCurrentFrameUrl(session, web_view, &url);
  if (status.IsError()) return status;
  std::vector<Cookie> cookies;
  status = GetVisibleCookies(session, web_view, &cookies);
  if (status.IsError()) return status;
  // Keeps just the cookies with the exact name, which may be several. If none is left,
  // DeleteCookies has nothing to do and the command succeeds.
  std::erase_if(cookies, [&name](const Cookie& cookie) { return cookie.name != name; });
  return DeleteCookies(web_view, url, cookies);
}

Status ExecuteDeleteAllCookies(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                               std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  std::vector<Cookie> cookies;
  Status status = GetVisibleCookies(session, web_view, &cookies);
  // With no cookies the status is already OK, so this return serves both cases and saves a second
  // URL lookup.
  if (status.IsError() || cookies.empty()) return status;
  std::string url;
  status = GetCurrentFrameUrl(session, web_view, &url);
  if (status.IsError()) return status;
  return DeleteCookies(web_view, url, cookies);
}
