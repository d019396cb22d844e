/*
 * Carries out the commands that inspect and answer JavaScript dialogs. ExecuteAlertCommand() finds
 * the target window, brings its connection and events up to date, waits for navigations and then
 * runs the command it was given. Text for a prompt isn't sent at once: ExecuteSetAlertPrompt()
 * keeps it in the session, and the next accept or dismiss passes it along with the answer.
 */
#include "velmoradriver/alert_commands.h"

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// Answers the oldest dialog with the stored prompt text, which is used up
// whether or not the answer went through.
Status HandleAlert(Session* session, WebView* web_view, bool accept) {
  // Null means that no text was set, which differs from an empty text. The pointer refers to the
  // session's own string, so the reset must come after the dialog has been handled.
  const std::string* prompt_text = session->prompt_text ? &*session->prompt_text : nullptr;
  Status status = web_view->GetJavaScriptDialogManager()->HandleDialog(accept, prompt_text);
  session->prompt_text.reset();
  return status;
}

}  // namespace

Status ExecuteAlertCommand(const AlertCommand& command, Session* session, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value) {
  WebView* web_view = nullptr;
  Status status = session->GetTargetWindow(&web_view);
  if (status.IsOk()) status = web_view->ConnectIfNecessary();
  if (status.IsOk()) status = web_view->HandleReceivedEvents();
  if (status.IsError()) return status;
  // A navigation held up by the dialog must not keep the dialog from being
  // answered.
  status = web_view->WaitForPendingNavigations(session->GetCurrentFrameId(), Timeout(session->page_load_timeout), true);
  // An open dialog is what these commands are there to deal with, so that error doesn't stop them.
  // Others, such as a timeout, do.
  if (status.IsError() && status.code() != kUnexpectedAlertOpen) return status;
  return command.Run(session, web_view, params, value);
}

Status ExecuteIsAlertOpen(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                          std::unique_ptr<ostrel::Value>* value) {
  *value = std::make_unique<ostrel::Value>(web_view->GetJavaScriptDialogManager()->IsDialogOpen());
  return Status(kOk);
}

Status ExecuteGetAlertMessage(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                              std::unique_ptr<ostrel::Value>* value) {
  std::string message;
  Status status = web_view->GetJavaScriptDialogManager()->GetDialogMessage(&message);
  if (status.IsError()) return status;
  *value = std::make_unique<ostrel::Value>(message);
  return Status(kOk);
}

// The text is checked first, so a missing "text" is reported even when no dialog is open.
Status ExecuteSetAlertPrompt(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* /*value*/) {
  std::string text;
  if (!params.GetStringWithoutPathExpansion("text", &text))
    return Status(kInvalidArgument, "missing or invalid 'text'");
  JavaScriptDialogManager* dialogs = web_view->GetJavaScriptDialogManager();
  if (!dialogs->IsDialogOpen()) return Status(kNoSuchAlert);
  std::string type;
  Status status = dialogs->GetTypeOfDialog(&type);
  if (status.IsError()) return status;
  if (type == "prompt") {
    // A second call before the answer replaces the earlier text.
    session->prompt_text = text;
    return Status(kOk);
  }
  // Alerts and confirms have no text field; any further type falls through to the unsupported case
  // below.
  if (type == "alert" || type == "confirm")
    return Status(kElementNotInteractable, "User dialog does not have a text box input field.");
  return Status(kUnsupportedOperation, "Text can only be sent to window.prompt dialogs.");
}

Status ExecuteAcceptAlert(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                          std::unique_ptr<ostrel::Value>* /*value*/) {
  return HandleAlert(session, web_view, true);
}

// Dismissing uses up a stored prompt text too, so it can't turn up in a later dialog.
Status ExecuteDismissAlert(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                           std::unique_ptr<ostrel::Value>* /*value*/) {
  return HandleAlert(session, web_view, false);
}
