#include "velmoradriver/halvex/javascript_dialog_manager.h"

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"

namespace {

// The browser's answers when the dialog it is asked about is gone, as when its
// page was replaced.
bool IsDialogGone(const Status& status) {
  const std::string& message = status.message();
  return message.find("No dialog is showing") != std::string::npos ||
         message.find("Not attached to an active page") != std::string::npos;
}

// A new document committed in the page's top-level frame; a frame of its
// own has a parent.
bool IsNewMainDocument(const std::string& method, const ostrel::DictionaryValue& params) {
  return method == "Page.frameNavigated" && params.FindKey("frame") && !params.FindPath("frame.parentId");
}

}  // namespace

JavaScriptDialogManager::JavaScriptDialogManager(DevToolsClient* client) : client_(client) {
  client_->AddListener(this);
}

JavaScriptDialogManager::~JavaScriptDialogManager() = default;

bool JavaScriptDialogManager::IsDialogOpen() const { return !dialog_messages_.empty(); }

Status JavaScriptDialogManager::GetDialogMessage(std::string* message) {
  if (!IsDialogOpen()) {
    return Status(kNoSuchAlert);
  }
  *message = dialog_messages_.front();
  return Status(kOk);
}

Status JavaScriptDialogManager::GetTypeOfDialog(std::string* type) {
  if (!IsDialogOpen()) {
    return Status(kNoSuchAlert);
  }
  // An opening event without a type queues only a message; such a dialog has
  // no type to tell.
  if (dialog_types_.empty()) {
    return Status(kUnknownError, "dialog has invalid 'type'");
  }
  *type = dialog_types_.front();
  return Status(kOk);
}

Status JavaScriptDialogManager::HandleDialog(bool accept, const std::string* prompt_text) {
  if (!IsDialogOpen()) {
    return Status(kNoSuchAlert);
  }
  Status status = SendAnswer(accept, prompt_text ? *prompt_text : prompt_text_);
  if (IsDialogGone(status)) {
    Forget();
    return Status(kNoSuchAlert);
  }
  if (status.IsError()) {
    return status;
  }
  // A "Page.javascriptDialogClosed" handled while the command waited may have
  // emptied the queues already.
  if (!dialog_messages_.empty()) {
    dialog_messages_.pop_front();
  }
  if (!dialog_types_.empty()) {
    dialog_types_.pop_front();
  }
  return Status(kOk);
}

Status JavaScriptDialogManager::SendAnswer(bool accept, const std::string& prompt_text) {
  ostrel::DictionaryValue params;
  params.SetBoolean("accept", accept);
  params.SetString("promptText", prompt_text);
  Status status = client_->SendCommand("Page.handleJavaScriptDialog", params);
  if (status.IsError() && !IsDialogGone(status)) {
    status = client_->SendCommand("Page.handleJavaScriptDialog", params);
  }
  return status;
}

void JavaScriptDialogManager::Forget() {
  dialog_messages_.clear();
  dialog_types_.clear();
}

Status JavaScriptDialogManager::OnConnected(DevToolsClient* /*client*/) {
  Forget();
  return client_->SendCommand("Page.enable", ostrel::DictionaryValue());
}

Status JavaScriptDialogManager::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                                        const ostrel::DictionaryValue& params) {
  if (method == "Page.javascriptDialogOpening") {
    std::string message;
    if (!params.GetString("message", &message)) {
      return Status(kUnknownError, "dialog event missing or invalid 'message'");
    }
    std::string type;
    const bool has_type = params.GetString("type", &type);
    // Answered at once, the prompt holds nothing up; should the answer fail,
    // the prompt is kept like any other dialog.
    if (type == "beforeunload" && accepts_leave_prompts_ && SendAnswer(true, std::string()).IsOk()) {
      return Status(kOk);
    }
    dialog_messages_.push_back(message);
    if (!has_type) {
      return Status(kUnknownError, "dialog has invalid 'type'");
    }
    dialog_types_.push_back(type);
    if (!params.GetString("defaultPrompt", &prompt_text_)) {
      return Status(kUnknownError, "dialog event missing or invalid 'defaultPrompt'");
    }
  } else if (method == "Page.javascriptDialogClosed" || method == "Inspector.detached" ||
             method == "Inspector.targetCrashed" || IsNewMainDocument(method, params)) {
    // A dialog belongs to its page: once the page is gone, so is the dialog,
    // whether or not the browser said it closed.
    Forget();
    if (method != "Page.javascriptDialogClosed") accepts_leave_prompts_ = false;
  }
  return Status(kOk);
}
