#ifndef VELMORADRIVER_CREATE_LOGS_H_
#define VELMORADRIVER_CREATE_LOGS_H_

#include <memory>
#include <vector>

#include "velmoradriver/status.h"

class CommandListener;
class DevToolsEventListener;
class Session;
class SessionLog;
struct Capabilities;

// Makes the DevTools-fed logs that the logging preferences ask for, with the
// listeners that fill them. The logs and command listeners go to the session,
// the DevTools listeners to the browser instance. Always ok.
Status CreateLogs(const Capabilities& capabilities, const Session* session,
                  std::vector<std::unique_ptr<SessionLog>>* logs,
                  std::vector<std::unique_ptr<DevToolsEventListener>>* devtools_event_listeners,
                  std::vector<std::unique_ptr<CommandListener>>* command_listeners);

#endif  // VELMORADRIVER_CREATE_LOGS_H_
