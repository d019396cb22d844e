#ifndef VELMORADRIVER_COMMAND_LISTENER_PROXY_H_
#define VELMORADRIVER_COMMAND_LISTENER_PROXY_H_

#include <string>

#include "velmoradriver/command_listener.h"
#include "velmoradriver/status.h"

// Lets the session run a listener that someone else owns (the browser owns
// the performance logger) before each command.
class CommandListenerProxy : public CommandListener {
 public:
  // `target` must not be null and must outlive the proxy.
  explicit CommandListenerProxy(CommandListener* target);
  CommandListenerProxy(const CommandListenerProxy&) = delete;
  CommandListenerProxy& operator=(const CommandListenerProxy&) = delete;
  ~CommandListenerProxy() override;

  Status BeforeCommand(const std::string& command_name) override;

 private:
  CommandListener* const target_;
};

#endif  // VELMORADRIVER_COMMAND_LISTENER_PROXY_H_
