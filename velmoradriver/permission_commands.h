#ifndef VELMORADRIVER_PERMISSION_COMMANDS_H_
#define VELMORADRIVER_PERMISSION_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Set the state of a permission for the current page's origin.
Status ExecuteSetPermission(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_PERMISSION_COMMANDS_H_
