/*
 * Declares the handlers that inspect and answer a page's JavaScript dialogs, and the wrapper that
 * runs them. The handlers share one signature, so each can be passed to ExecuteAlertCommand as an
 * AlertCommand. Text for a prompt is stored in the session by one command and used up by the
 * accept or dismiss that follows.
 */
#ifndef VELMORADRIVER_ALERT_COMMANDS_H_
#define VELMORADRIVER_ALERT_COMMANDS_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class WebView;

// A command against the JavaScript dialogs of the current web view.
using AlertCommand = ostrel::RepeatingCallback<Status(
    Session* session, WebView* web_view, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value)>;

// Runs `command` against the dialog manager of the session's current web view.
Status ExecuteAlertCommand(const AlertCommand& command, Session* session, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value);

// Having no dialog gives false here, while the other four handlers return kNoSuchAlert.
Status ExecuteIsAlertOpen(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetAlertMessage(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value);
// Needs a string "text" in `params` and an open prompt; a later call replaces the text.
Status ExecuteSetAlertPrompt(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value);
Status ExecuteAcceptAlert(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);
Status ExecuteDismissAlert(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_ALERT_COMMANDS_H_
