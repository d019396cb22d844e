#ifndef VELMORADRIVER_PERFORM_ACTIONS_H_
#define VELMORADRIVER_PERFORM_ACTIONS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Dispatch the input sources' actions tick by tick, and release what they left
// pressed.
Status ExecutePerformActions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteReleaseActions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_PERFORM_ACTIONS_H_
