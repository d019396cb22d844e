#ifndef VELMORADRIVER_SCRIPT_COMMANDS_H_
#define VELMORADRIVER_SCRIPT_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Run a script in the current frame, synchronously or waiting for its callback.
Status ExecuteExecuteScript(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteExecuteAsyncScript(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_SCRIPT_COMMANDS_H_
