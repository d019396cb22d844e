#ifndef VELMORADRIVER_HALVEX_JAVASCRIPT_DIALOG_MANAGER_H_
#define VELMORADRIVER_HALVEX_JAVASCRIPT_DIALOG_MANAGER_H_

#include <deque>
#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/dialog_message_source.h"
#include "velmoradriver/status.h"

class DevToolsClient;

// Keeps the JavaScript dialogs a page has open, oldest first, and answers
// them. Each web view has its own; it sees only its own client's dialogs.
class JavaScriptDialogManager : public DevToolsEventListener, public DialogMessageSource {
 public:
  // Registers itself with `client`, which must outlive it.
  explicit JavaScriptDialogManager(DevToolsClient* client);
  JavaScriptDialogManager(const JavaScriptDialogManager&) = delete;
  JavaScriptDialogManager& operator=(const JavaScriptDialogManager&) = delete;
  ~JavaScriptDialogManager() override;

  bool IsDialogOpen() const;
  // kNoSuchAlert when no dialog is open.
  Status GetDialogMessage(std::string* message) override;
  // The oldest dialog's type as the browser named it ("alert", "prompt", ...);
  // kNoSuchAlert when no dialog is open.
  Status GetTypeOfDialog(std::string* type);
  // Answers the oldest dialog. A null `prompt_text` sends the dialog's
  // default prompt. kNoSuchAlert, with the dialog forgotten, when the browser
  // no longer shows it.
  Status HandleDialog(bool accept, const std::string* prompt_text);

  // While set, a page's prompt to confirm leaving it ("beforeunload") is
  // accepted as it opens: the driver is navigating away on purpose. A new
  // top-level document ends it, as its own prompts are not the driver's.
  void SetAcceptsLeavePrompts(bool accepts) { accepts_leave_prompts_ = accepts; }

  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  Status SendAnswer(bool accept, const std::string& prompt_text);
  void Forget();

  DevToolsClient* client_;
  std::deque<std::string> dialog_messages_;
  std::deque<std::string> dialog_types_;
  // Of the most recently opened dialog; outlives the dialog.
  std::string prompt_text_;
  bool accepts_leave_prompts_ = false;
};

#endif  // VELMORADRIVER_HALVEX_JAVASCRIPT_DIALOG_MANAGER_H_
