// Navigation, the page's URL, title and source, the page lifecycle and new
// windows.

#include "velmoradriver/navigation_commands.h"

#include <memory>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/halvex/window.h"
#include "velmoradriver/ids.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// The browser's own addresses for its error page.
constexpr char kErrorPageUrl[] = "halvex-error://halvexwebdata/";
// ExecuteGetUrl compares both addresses for exact equality, so a URL that merely starts with one
// of them is returned as it is.
constexpr char kErrorPageDataUrl[] = "data:text/html,halvexwebdata";

// A navigation bounded by the page-load timeout; a successful one leaves the
// session in the new document's top-level frame.
template <typename Navigation>
Status Navigate(Session* session, Timeout* timeout, Navigation navigation) {
  // The duration is set before the callable runs, since the callable receives this same timeout
  // object.
  timeout->SetDuration(session->page_load_timeout);
  Status status = navigation(timeout);
  // Frames selected in the old document mean nothing in the new one. After a failure the selected
  // frame is kept.
  if (status.IsOk()) session->SwitchToTopFrame();
  return status;
}

}  // namespace

// Asks the document itself by running script in the given frame. The output is written only on
// success, so on an error the caller's string keeps its value.
Status GetFrameUrl(WebView* web_view, const std::string& frame_id, std::string* url) {
  std::unique_ptr<ostrel::Value> result;
  Status status = web_view->CallFunction(frame_id, "function() { return document.URL; }", ostrel::ListValue(), &result);
  if (status.IsError()) return status;
  // Covers both a missing result and one that is not a string; either becomes an unknown error.
  const std::string* result_url = result ? result->GetIfString() : nullptr;
  if (!result_url) return Status(kUnknownError, "javascript failed to return the url");
  *url = *result_url;
  return Status(kOk);
}

Status ExecuteNavigate(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  std::string url;
  // Checked before Navigate, so a bad argument changes neither the timeout nor the selected frame.
  if (!params.GetStringWithoutPathExpansion("url", &url)) return Status(kInvalidArgument, "'url' must be a string");
  // Capturing by reference is fine because Navigate runs the callable before it returns, while url
  // is still in scope.
  return Navigate(session, timeout, [&](const Timeout* t) { return web_view->Load(url, t); });
}

Status ExecuteGoBack(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                     std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  // The offset counts history entries relative to the current one: -1 is one step back, and
  // ExecuteGoForward passes 1.
  return Navigate(session, timeout, [&](const Timeout* t) { return web_view->TraverseHistory(-1, t); });
}

Status ExecuteGoForward(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                        std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  return Navigate(session, timeout, [&](const Timeout* t) { return web_view->TraverseHistory(1, t); });
}

Status ExecuteRefresh(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                      std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  // Goes through Navigate although the address stays the same: a reload replaces the document, so
  // the session has to return to the top frame.
  return Navigate(session, timeout, [&](const Timeout* t) { return web_view->Reload(t); });
}

Status ExecuteFreeze(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                     std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  // Shares the page-load limit but bypasses Navigate, because freezing loads no new document and
  // the selected frame must stay selected. ExecuteResume does the same.
  timeout->SetDuration(session->page_load_timeout);
  return web_view->Freeze(timeout);
}

Status ExecuteResume(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                     std::unique_ptr<ostrel::Value>* /*value*/, Timeout* timeout) {
  timeout->SetDuration(session->page_load_timeout);
  return web_view->Resume(timeout);
}

Status ExecuteGetUrl(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                     std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  std::string url;
  // Passes an empty frame id instead of the session's current frame, so the answer does not depend
  // on which frame the client has selected.
  Status status = GetFrameUrl(web_view, "", &url);
  if (status.IsError()) return status;
  // The error page reports its own address; the client wants the one that failed.
  if (url == kErrorPageUrl || url == kErrorPageDataUrl) {
    // Overwrites the error page's address with the one the web view reports; a failure here fails
    // the command instead of returning the internal address.
    status = web_view->GetUrl(&url);
    if (status.IsError()) return status;
  }
  *value = std::make_unique<ostrel::Value>(std::move(url));
  return Status(kOk);
}

Status ExecuteGetTitle(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                       std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  // Like the URL, the title ignores the selected frame. The script's result goes straight into
  // value without a type check.
  return web_view->CallFunction("", "function() {  return document.title;}", ostrel::ListValue(), value);
}

Status ExecuteGetSource(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                        std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  // Unlike URL and title, the source comes from the selected frame. A document without a root
  // element would make outerHTML fail on null; the empty object turns that into undefined, and the
  // last fallback into an empty string.
  return web_view->CallFunction(session->GetCurrentFrameId(), " () => (document.documentElement || {}).outerHTML || ''",
                                ostrel::ListValue(), value);
}

Status ExecuteNewWindow(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  const ostrel::Value* type = params.FindKey("type");
  // A missing or null type is accepted; a value of another kind, such as the number 1, is refused
  // before anything is opened.
  if (type && !type->is_none() && !type->is_string()) return Status(kInvalidArgument, "missing or invalid 'type'");
  // Only the exact string "window" asks for a window. Other strings fall back to a tab without an
  // error.
  const bool is_window = type && type->is_string() && *type->GetIfString() == "window";
  std::string new_id;
  Status status =
      session->browser->NewWindow(session->current_window, is_window ? WindowType::kWindow : WindowType::kTab, &new_id);
  if (status.IsError()) return status;
  auto result = std::make_unique<ostrel::DictionaryValue>();
  result->SetString("handle", WebViewIdToWindowHandle(new_id));
  // Reports the kind that was requested from the browser, not the client's text: a request for
  // "popup" is answered with "tab".
  result->SetString("type", is_window ? "window" : "tab");
  *value = std::move(result);
  return Status(kOk);
}
