/*
 * Forwards each BeforeCommand call to the target it was given and hands the target's status back
 * unchanged.
 */
#include "velmoradriver/command_listener_proxy.h"

#include "ostrel/base/logging.h"

CommandListenerProxy::CommandListenerProxy(CommandListener* target) : target_(target) { CHECK(target_); }

CommandListenerProxy::~CommandListenerProxy() = default;

Status CommandListenerProxy::BeforeCommand(const std::string& command_name) {
  return target_->BeforeCommand(command_name);
}
