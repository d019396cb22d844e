/*
 * Supplies the do-nothing defaults of the listener interface: each notification is ignored and
 * answered with kOk, so processing goes on and a subclass overrides just what it needs.
 * Browser-wide traffic is declined unless a subclass opts in.
 */
#include "velmoradriver/halvex/devtools_event_listener.h"

DevToolsEventListener::~DevToolsEventListener() = default;

Status DevToolsEventListener::OnConnected(DevToolsClient* /*client*/) { return Status(kOk); }

Status DevToolsEventListener::OnEvent(DevToolsClient* /*client*/, const std::string& /*method*/,
                                      const ostrel::DictionaryValue& /*params*/) {
  return Status(kOk);
}

Status DevToolsEventListener::OnCommandSuccess(DevToolsClient* /*client*/, const std::string& /*method*/,
                                               const ostrel::DictionaryValue* /*result*/,
                                               const Timeout& /*command_timeout*/) {
  return Status(kOk);
}

bool DevToolsEventListener::SubscribesToBrowser() { return false; }
