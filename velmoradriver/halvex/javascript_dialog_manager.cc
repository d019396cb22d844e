#include "velmoradriver/halvex/javascript_dialog_manager.h"

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"

JavaScriptDialogManager::JavaScriptDialogManager(DevToolsClient* client, const BrowserInfo* browser_info)
    : client_(client) {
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
  ostrel::DictionaryValue params;
  params.SetBoolean("accept", accept);
  params.SetString("promptText", prompt_text ? *prompt_text : prompt_text_);
  Status status = client_->SendCommand("Page.handleJavaScriptDialog", params);
  if (status.IsError()) {
    status = client_->SendCommand("Page.handleJavaScriptDialog", params);
    if (status.IsError()) {
      return status;
    }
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

Status JavaScriptDialogManager::OnConnected(DevToolsClient* client) {
  dialog_messages_.clear();
  dialog_types_.clear();
  return client_->SendCommand("Page.enable", ostrel::DictionaryValue());
}

Status JavaScriptDialogManager::OnEvent(DevToolsClient* client, const std::string& method,
                                        const ostrel::DictionaryValue& params) {
  if (method == "Page.javascriptDialogOpening") {
    std::string message;
    if (!params.GetString("message", &message)) {
      return Status(kUnknownError, "dialog event missing or invalid 'message'");
    }
    dialog_messages_.push_back(message);
    std::string type;
    if (!params.GetString("type", &type)) {
      return Status(kUnknownError, "dialog has invalid 'type'");
    }
    dialog_types_.push_back(type);
    if (!params.GetString("defaultPrompt", &prompt_text_)) {
      return Status(kUnknownError, "dialog event missing or invalid 'defaultPrompt'");
    }
  } else if (method == "Page.javascriptDialogClosed") {
    dialog_messages_.clear();
    dialog_types_.clear();
  }
  return Status(kOk);
}
