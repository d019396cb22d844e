#ifndef VELMORADRIVER_WINDOW_COMMANDS_H_
#define VELMORADRIVER_WINDOW_COMMANDS_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// A command against the session's current window. `timeout` bounds the
// command and the navigation waits around it.
using WindowCommand =
    ostrel::RepeatingCallback<Status(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout)>;

// Resolves the target window, handles an open dialog and runs `command`
// against the window's web view, retrying as navigations require.
Status ExecuteWindowCommand(const WindowCommand& command, Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value);

// The same report of a dialog under `code`: a handler whose work a dialog
// blocked turns kUnexpectedAlertOpen into kUnexpectedAlertOpenInternal, which
// the wrapper turns back, and the dialog's text goes along.
Status RecodeDialogStatus(const Status& status, StatusCode code);

#endif  // VELMORADRIVER_WINDOW_COMMANDS_H_
