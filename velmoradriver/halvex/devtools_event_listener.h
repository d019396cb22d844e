#ifndef VELMORADRIVER_HALVEX_DEVTOOLS_EVENT_LISTENER_H_
#define VELMORADRIVER_HALVEX_DEVTOOLS_EVENT_LISTENER_H_

#include <string>

#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

class DevToolsClient;
class Timeout;

// Is told of a DevTools client's connection, events and command results. An
// error stops the client's message processing and becomes the result of the
// call that was processing messages.
class DevToolsEventListener {
 public:
  virtual ~DevToolsEventListener();

  // Once per connection or set-up, before the client reads its next message.
  virtual Status OnConnected(DevToolsClient* client);

  virtual Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params);

  // `result` is null when the waiter had given up on the command.
  virtual Status OnCommandSuccess(DevToolsClient* client, const std::string& method,
                                  const ostrel::DictionaryValue* result, const Timeout& command_timeout);

  // Whether the listener also wants the browser-wide client's traffic.
  virtual bool SubscribesToBrowser();
};

#endif  // VELMORADRIVER_HALVEX_DEVTOOLS_EVENT_LISTENER_H_
