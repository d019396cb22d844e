#ifndef VELMORADRIVER_EMULATION_COMMANDS_H_
#define VELMORADRIVER_EMULATION_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Emulate the page's surroundings: the device's position, and the network's
// latency and throughput. Windows switched to later get them too.
Status ExecuteSetGeolocation(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteSetNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDeleteNetworkConditions(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_EMULATION_COMMANDS_H_
