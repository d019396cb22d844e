#ifndef VELMORADRIVER_NOTIFY_COMMAND_LISTENERS_H_
#define VELMORADRIVER_NOTIFY_COMMAND_LISTENERS_H_

#include <string>

#include "velmoradriver/status.h"

class Session;

// Runs the session's command listeners in order. The first failure ends the
// session (and quits its browser unless it is detached).
Status NotifyCommandListenersBeforeCommand(Session* session, const std::string& command_name);

#endif  // VELMORADRIVER_NOTIFY_COMMAND_LISTENERS_H_
