#ifndef VELMORADRIVER_INIT_SESSION_H_
#define VELMORADRIVER_INIT_SESSION_H_

#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/session_connection_map.h"
#include "velmoradriver/status.h"

class Session;
struct Capabilities;

// The part of a new session that follows from the request alone: its driver
// log, dialect, chosen and parsed capabilities, prompt behaviour, timeouts
// and log level. `merged_storage` holds the chosen capabilities of a W3C
// request, which `chosen` then points to.
Status SetUpSessionFromRequest(Session* session, const ostrel::DictionaryValue& params,
                               const ostrel::DictionaryValue** chosen, ostrel::DictionaryValue* merged_storage,
                               Capabilities* capabilities);

// Points the downloads of a headless browser at the directory the
// preferences name, or at ".".
Status ApplyHeadlessDownloadDirectory(Session* session, const Capabilities& capabilities);

// On the command thread: the session may open one WebSocket connection.
void RegisterSessionForWebSocket(SessionConnectionMap* session_connection_map, const std::string& session_id);

#endif  // VELMORADRIVER_INIT_SESSION_H_
