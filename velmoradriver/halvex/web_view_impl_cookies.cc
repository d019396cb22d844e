// The cookies of a web view's page.

#include <memory>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/web_view_impl.h"

// Picks the command by browser name, then reads both replies in the same way. On any error the
// caller's list stays as it was.
Status WebViewImpl::GetCookies(std::unique_ptr<ostrel::ListValue>* cookies, const std::string& current_page_url) {
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status(kOk);
  if (browser_info_->browser_name == "webview") {
    // This command is sent without parameters, so current_page_url has no effect in this branch.
    status = client_->SendCommandAndGetResult("Page.getCookies", ostrel::DictionaryValue(), &result);
  } else {
    ostrel::DictionaryValue params;
    ostrel::ListValue urls;
    // The list holds just the page's own URL, which limits the answer to cookies that apply to it.
    urls.AppendString(current_page_url);
    params.Set("urls", std::move(urls));
    status = client_->SendCommandAndGetResult("Network.getCookies", params, &result);
  }
  if (status.IsError()) {
    return status;
  }
  // Points into result, which is destroyed on return; that is why the caller gets a deep copy and
  // not this list.
  const ostrel::ListValue* cookie_list = nullptr;
  if (!result->GetList("cookies", &cookie_list)) {
    return Status(kUnknownError, "DevTools didn't return cookies");
  }
  *cookies = cookie_list->DeepCopy();
  return Status(kOk);
}

// All four fields are sent as given, even when empty. The status tells whether the command went
// through, not whether a cookie matched.
Status WebViewImpl::DeleteCookie(const std::string& name, const std::string& url, const std::string& domain,
                                 const std::string& path) {
  ostrel::DictionaryValue params;
  params.SetString("url", url);
  params.SetString("name", name);
  params.SetString("domain", domain);
  params.SetString("path", path);
  return client_->SendCommand("Network.deleteCookies", params);
}

// Folds every failure into kUnableToSetCookie, so the reason the browser or the connection gave is
// not passed on.
Status WebViewImpl::AddCookie(const std::string& name, const std::string& url, const std::string& value,
                              const std::string& domain, const std::string& path, const std::string& same_site,
                              bool secure, bool http_only, double expiry) {
  ostrel::DictionaryValue params;
  params.SetString("name", name);
  params.SetString("url", url);
  params.SetString("value", value);
  params.SetString("domain", domain);
  params.SetString("path", path);
  params.SetBoolean("secure", secure);
  params.SetBoolean("httpOnly", http_only);
  // An empty same_site means the caller gave none, and the key is then left out rather than sent
  // empty.
  if (!same_site.empty()) {
    params.SetString("sameSite", same_site);
  }
  // A negative expiry makes a session cookie.
  if (expiry >= 0) {
    params.SetDouble("expires", expiry);
  }
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status = client_->SendCommandAndGetResult("Network.setCookie", params, &result);
  bool success = false;
  // The order matters: result is read only if the command succeeded. A missing "success" and a
  // false one both count as failure, as the browser can answer without an error and still refuse
  // the cookie.
  if (status.IsError() || !result->GetBoolean("success", &success) || !success) {
    return Status(kUnableToSetCookie);
  }
  return Status(kOk);
}
