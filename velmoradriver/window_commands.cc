
#include "velmoradriver/window_commands.h"

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/command_timeout.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/open_dialog_handling.h"
#include "velmoradriver/session.h"

namespace {

constexpr int kAttempts = 3;
constexpr char kTargetNavigatedOrClosed[] = "Inspected target navigated or closed";

// Waits for the navigations of the session's current frame, within the page
// load timeout and never past the command's own deadline.
Status WaitForNavigations(Session* session, WebView* web_view, const Timeout& command_timeout) {
  return web_view->WaitForPendingNavigations(session->GetCurrentFrameId(),
                                             Timeout(session->page_load_timeout, &command_timeout), true);
}

// Whether a failed attempt may succeed when run again: the page's context went
// away or the command timed out, or a non-blocking page navigated under it.
// Other failures are retried only while a navigation is pending.
bool IsRetriable(const Status& status, WebView* web_view) {
  if (status.code() == kNoSuchExecutionContext || status.code() == kTimeout) return true;
  return status.code() == kUnknownError && web_view->IsNonBlocking() &&
         status.message().find(kTargetNavigatedOrClosed) != std::string::npos;
}

bool IsDialogOpen(WebView* web_view) {
  JavaScriptDialogManager* dialogs = web_view->GetJavaScriptDialogManager();
  return dialogs && dialogs->IsDialogOpen();
}

}  // namespace

Status RecodeDialogStatus(const Status& status, StatusCode code) {
  const std::string prefix = std::string(StatusCodeToString(status.code())) + ": ";
  const std::string& message = status.message();
  if (message.size() > prefix.size() && message.compare(0, prefix.size(), prefix) == 0) {
    return Status(code, message.substr(prefix.size()));
  }
  return Status(code);
}

Status ExecuteWindowCommand(const WindowCommand& command, Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value) {
  // Once a handler gives it a deadline, it bounds every wait of the command,
  // in place of the page-load timeout.
  Timeout command_timeout;
  ScopedCommandTimeout scoped_command_timeout(&command_timeout);
  WebView* web_view = nullptr;
  Status status = session->GetTargetWindow(&web_view);
  if (status.IsOk()) status = web_view->ConnectIfNecessary();
  if (status.IsOk()) status = web_view->HandleReceivedEvents();
  if (status.IsOk()) status = HandleOpenDialog(session, web_view);
  if (status.IsError()) return status;
  const std::string web_view_id = web_view->GetId();
  // Whether the dialog that an attempt met was already open when it began.
  bool ran_behind_dialog = false;

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The last attempt starts over from the top-level document, in case the
    // frame the command targets went away.
    if (attempt == kAttempts - 1) session->SwitchToTopFrame();
    Status navigation_status = WaitForNavigations(session, web_view, command_timeout);
    if (navigation_status.IsError()) return navigation_status;

    ran_behind_dialog = IsDialogOpen(web_view);
    status = command.Run(session, web_view, params, value, &command_timeout);
    // A command that refreshes the browser's windows may have seen this one
    // closed and dropped: nothing is left to wait for or retry on.
    if (session->browser->GetWebViewById(web_view_id, &web_view).IsError()) return status;
    if (status.IsOk()) break;
    // Past the command's deadline no attempt can succeed.
    const Timeout* deadline = ScopedCommandTimeout::Current();
    if (deadline && deadline->IsExpired()) break;
    if (IsRetriable(status, web_view)) continue;
    bool is_pending = false;
    Status pending_status = web_view->IsPendingNavigation(&command_timeout, &is_pending);
    // A probe cut short by the command's deadline says nothing of the page:
    // the command's own failure stands.
    if (pending_status.code() == kTimeout) break;
    if (pending_status.IsError()) return pending_status;
    if (!is_pending) break;
  }

  Status navigation_status = WaitForNavigations(session, web_view, command_timeout);
  if (status.IsOk() && navigation_status.IsError() && navigation_status.code() != kUnexpectedAlertOpen)
    return navigation_status;
  // A dialog that opened while the command ran did not make it fail; one that
  // was open before it began kept it from running at all.
  if (status.code() == kUnexpectedAlertOpen) return ran_behind_dialog ? status : Status(kOk);
  if (status.code() == kUnexpectedAlertOpenInternal) return RecodeDialogStatus(status, kUnexpectedAlertOpen);
  return status;
}
