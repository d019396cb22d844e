/*
 * Clears or reports a dialog before a command goes on: reads its text, answers it according to the
 * session's setting, then decides whether the command must fail.
 */
#include "velmoradriver/open_dialog_handling.h"

#include <string>

#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/session.h"

Status HandleOpenDialog(Session* session, WebView* web_view) {
  JavaScriptDialogManager* dialogs = web_view->GetJavaScriptDialogManager();
  if (!dialogs->IsDialogOpen()) return Status(kOk);
  std::string message;
  // Read while the dialog is still open, as the text is needed for the error after it has been
  // answered.
  Status status = dialogs->GetDialogMessage(&message);
  if (status.IsError()) return status;

  const std::string& behavior = session->unhandled_prompt_behavior;
  const std::string* prompt_text = session->prompt_text ? &*session->prompt_text : nullptr;
  if (behavior == "accept" || behavior == "accept and notify") {
    status = dialogs->HandleDialog(true, prompt_text);
  } else if (behavior == "dismiss" || behavior == "dismiss and notify") {
    status = dialogs->HandleDialog(false, prompt_text);
  }
  // The dialog went with its page meanwhile: nothing stands in the way.
  if (status.code() == kNoSuchAlert) return Status(kOk);
  if (status.IsError()) return status;

  const bool notify = behavior == "accept and notify" || behavior == "dismiss and notify" || behavior == "ignore";
  // A legacy session gets the error even after "accept" or "dismiss" has answered the dialog;
  // under "ignore" it was not answered at all.
  if (!session->w3c || notify) return Status(kUnexpectedAlertOpen, "{Alert text : " + message + "}");
  return Status(kOk);
}
