/*
 * Implements the commands that end a session, report its capabilities, and list, close, switch,
 * move and size its windows. A command gets its browser from the session, turns web view ids into
 * the window handles that clients see, and passes back the first error it meets. Commands on the
 * target window's web view go through one helper that looks it up and connects it, whereas the
 * position and size commands pass `current_window` straight to the browser. Switching is what
 * changes `current_window`, and it also resets the frame stack and mouse position.
 */
#include "velmoradriver/session_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/halvex/window.h"
#include "velmoradriver/ids.h"
#include "velmoradriver/open_dialog_handling.h"
#include "velmoradriver/session.h"

namespace {

constexpr char kWindowNameFunction[] = "function() { return window.name; }";

std::unique_ptr<ostrel::ListValue> WindowHandleList(const std::vector<std::string>& web_view_ids) {
  auto handles = std::make_unique<ostrel::ListValue>();
  for (const std::string& id : web_view_ids) handles->Append(ostrel::Value(WebViewIdToWindowHandle(id)));
  return handles;
}

// `*web_view` is read only after the lookup has succeeded, since a failed one may leave it null.
Status GetConnectedTargetWindow(Session* session, WebView** web_view) {
  Status status = session->GetTargetWindow(web_view);
  if (status.IsError()) return status;
  return (*web_view)->ConnectIfNecessary();
}

// Asks the windows for their names in list order, and the first match wins. An error from a window
// asked before the match ends the search, even if a later window has the wanted name. `found_id`
// is written only on a match.
Status FindWindowByName(Session* session, const std::vector<std::string>& web_view_ids, const std::string& name,
                        std::string* found_id) {
  for (const std::string& id : web_view_ids) {
    WebView* web_view = nullptr;
    Status status = session->browser->GetWebViewById(id, &web_view);
    if (status.IsOk()) status = web_view->ConnectIfNecessary();
    std::unique_ptr<ostrel::Value> result;
    if (status.IsOk()) status = web_view->CallFunction("", kWindowNameFunction, ostrel::ListValue(), &result);
    if (status.IsError()) return status;
    // A missing result and one that is not a string are treated alike, as a failure rather than as
    // an unnamed window.
    const std::string* window_name = result ? result->GetIfString() : nullptr;
    if (!window_name) return Status(kUnknownError, "failed to get window name");
    if (*window_name == name) {
      *found_id = id;
      return Status(kOk);
    }
  }
  return Status(kNoSuchWindow);
}

// A window switched to gets the overrides that the session's windows share.
Status ApplySessionOverrides(Session* session, const std::string& web_view_id) {
  // With nothing to apply, the window is neither looked up nor connected here. Mobile emulation
  // alone still gets it connected, although none of the three overrides below is then sent.
  if (!session->overridden_geoposition && !session->overridden_network_conditions &&
      !session->headless_download_directory && !session->browser->IsMobileEmulationEnabled()) {
    return Status(kOk);
  }
  WebView* web_view = nullptr;
  Status status = session->browser->GetWebViewById(web_view_id, &web_view);
  if (status.IsOk()) status = web_view->ConnectIfNecessary();
  // Each override is sent only if the steps before it succeeded, so a failure can leave the window
  // with the earlier overrides applied.
  if (status.IsOk() && session->overridden_geoposition)
    status = web_view->OverrideGeolocation(*session->overridden_geoposition);
  if (status.IsOk() && session->overridden_network_conditions)
    status = web_view->OverrideNetworkConditions(*session->overridden_network_conditions);
  if (status.IsOk() && session->headless_download_directory)
    status = web_view->OverrideDownloadDirectoryIfNeeded(*session->headless_download_directory);
  return status;
}

Status GetCurrentWindowRect(Session* session, WindowRect* rect) {
  return session->browser->GetWindowRect(session->current_window, rect);
}

// Both numbers are required; each is truncated toward zero and must then fit
// in 32 bits, since casting a number that does not is undefined.
Status SetCurrentWindowRect(Session* session, const ostrel::DictionaryValue& params, const char* first,
                            const char* second, const char* message) {
  // Holds just the two checked keys, so a position change carries no size and a size change
  // carries no position. It is sent only once both numbers have passed.
  ostrel::DictionaryValue rect;
  for (const char* key : {first, second}) {
    double number = 0;
    if (!params.GetDoubleWithoutPathExpansion(key, &number)) return Status(kInvalidArgument, message);
    // Truncating before the range check lets 2147483647.5 pass as 2147483647, while 2147483648 is
    // refused. -10.9 becomes -10.
    const double truncated = std::trunc(number);
    // NaN compares false with both limits, so only the finiteness test catches it.
    if (!std::isfinite(number) || truncated < std::numeric_limits<int32_t>::min() ||
        truncated > std::numeric_limits<int32_t>::max()) {
      return Status(kInvalidArgument, std::string("'") + key + "' must be a finite number within the 32-bit range");
    }
    rect.SetInteger(key, static_cast<int>(truncated));
  }
  return session->browser->SetWindowRect(session->current_window, rect);
}

}  // namespace

Status ExecuteQuit(bool allow_detach, Session* session, const ostrel::DictionaryValue& /*params*/,
                   std::unique_ptr<ostrel::Value>* /*value*/) {
  // Set before the browser is asked to quit, so the session counts as ended even if that fails.
  session->quit = true;
  // From here on, the quit alone ends the browser.
  session->browser_stop->Disarm();
  // Both flags are needed: the caller must permit detaching and the session must have been created
  // with it. The browser is then not told to quit.
  if (allow_detach && session->detach) return Status(kOk);
  return session->browser->Quit();
}

// Needs `returned_capabilities` to be set already. The client gets a clone, so the session keeps
// its own copy for later calls.
Status ExecuteGetSessionCapabilities(Session* session, const ostrel::DictionaryValue& /*params*/,
                                     std::unique_ptr<ostrel::Value>* value) {
  *value = session->returned_capabilities->Clone();
  return Status(kOk);
}

// Fails when the target window is gone, because the handle is taken from the web view found and
// not from the stored id.
Status ExecuteGetWindow(Session* session, const ostrel::DictionaryValue& /*params*/,
                        std::unique_ptr<ostrel::Value>* value) {
  WebView* web_view = nullptr;
  Status status = GetConnectedTargetWindow(session, &web_view);
  if (status.IsError()) return status;
  *value = std::make_unique<ostrel::Value>(WebViewIdToWindowHandle(web_view->GetId()));
  return Status(kOk);
}

Status ExecuteGetWindows(Session* session, const ostrel::DictionaryValue& /*params*/,
                         std::unique_ptr<ostrel::Value>* value) {
  std::vector<std::string> web_view_ids;
  Status status = session->browser->GetWebViewIds(&web_view_ids, session->w3c);
  if (status.IsError()) return status;
  *value = WindowHandleList(web_view_ids);
  return Status(kOk);
}

// Closes the target window and returns the handles that remain. `current_window` is not moved to
// another window here, so it still names the closed one afterwards.
Status ExecuteCloseWindow(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value) {
  std::vector<std::string> web_view_ids;
  Status status = session->browser->GetWebViewIds(&web_view_ids, session->w3c);
  if (status.IsError()) return status;
  // Counted before the close: one window now means that none is left afterwards.
  const bool is_last_window = web_view_ids.size() == 1;

  WebView* web_view = nullptr;
  status = GetConnectedTargetWindow(session, &web_view);
  // Received events are handled first, then an open dialog, and the window is closed only if both
  // succeed.
  if (status.IsOk()) status = web_view->HandleReceivedEvents();
  if (status.IsOk()) status = HandleOpenDialog(session, web_view);
  if (status.IsOk()) status = session->browser->CloseWebView(web_view->GetId());
  if (status.IsError()) return status;

  if (is_last_window) {
    // Closing the last window also ends the session and the browser. The result is an empty list,
    // made without asking a browser that has just quit.
    session->quit = true;
    status = session->browser->Quit();
    if (status.IsOk()) *value = std::make_unique<ostrel::ListValue>();
    return status;
  }
  // The list is fetched again, since the ids read above still include the closed window.
  return ExecuteGetWindows(session, params, value);
}

// Session state changes only after the chosen window has been found, given the overrides and
// activated, so a failed switch leaves the previous window, frame and mouse position in place.
Status ExecuteSwitchToWindow(Session* session, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* /*value*/) {
  const char* key = session->w3c ? "handle" : "name";
  std::string wanted;
  if (!params.GetStringWithoutPathExpansion(key, &wanted))
    return Status(kInvalidArgument, std::string("'") + key + "' must be a string");

  std::vector<std::string> web_view_ids;
  Status status = session->browser->GetWebViewIds(&web_view_ids, session->w3c);
  if (status.IsError()) return status;

  std::string chosen_id;
  // Text that parses as a handle must be in the current list and is not retried as a name. Other
  // text is compared with each window's `window.name`, in either dialect.
  if (WindowHandleToWebViewId(wanted, &chosen_id)) {
    if (std::find(web_view_ids.begin(), web_view_ids.end(), chosen_id) == web_view_ids.end())
      return Status(kNoSuchWindow);
  } else {
    status = FindWindowByName(session, web_view_ids, wanted, &chosen_id);
    if (status.IsError()) return status;
  }

  status = ApplySessionOverrides(session, chosen_id);
  if (status.IsOk()) status = session->browser->ActivateWebView(chosen_id);
  if (status.IsError()) return status;
  // Must come before the frame reset, which sends the top frame to whichever web view
  // `current_window` names.
  session->current_window = chosen_id;
  session->SwitchToTopFrame();
  session->mouse_position = Point(0, 0);
  return Status(kOk);
}

// Reads the whole window rect and reports only its corner; the size command reports the other half
// of the same rect.
Status ExecuteGetWindowPosition(Session* session, const ostrel::DictionaryValue& /*params*/,
                                std::unique_ptr<ostrel::Value>* value) {
  WindowRect rect;
  Status status = GetCurrentWindowRect(session, &rect);
  if (status.IsError()) return status;
  auto position = std::make_unique<ostrel::DictionaryValue>();
  position->SetInteger("x", rect.x);
  position->SetInteger("y", rect.y);
  *value = std::move(position);
  return Status(kOk);
}

// If "y" is missing, the command fails before anything is sent to the browser, even when "x" is
// valid.
Status ExecuteSetWindowPosition(Session* session, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* /*value*/) {
  return SetCurrentWindowRect(session, params, "x", "y", "missing or invalid 'x' or 'y'");
}

Status ExecuteGetWindowSize(Session* session, const ostrel::DictionaryValue& /*params*/,
                            std::unique_ptr<ostrel::Value>* value) {
  WindowRect rect;
  Status status = GetCurrentWindowRect(session, &rect);
  if (status.IsError()) return status;
  auto size = std::make_unique<ostrel::DictionaryValue>();
  size->SetInteger("width", rect.width);
  size->SetInteger("height", rect.height);
  *value = std::move(size);
  return Status(kOk);
}

// The numbers are checked only for being finite and within 32 bits, so a zero or negative size is
// passed on to the browser.
Status ExecuteSetWindowSize(Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* /*value*/) {
  return SetCurrentWindowRect(session, params, "width", "height", "missing or invalid 'width' or 'height'");
}
