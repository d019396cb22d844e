#ifndef TESTS_FAKES_STAND_IN_SESSION_COMMANDS_H_
#define TESTS_FAKES_STAND_IN_SESSION_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_browser.h"
#include "velmoradriver/init_session_params.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"

// Stand-ins for the handlers that begin, list and end a session, so that
// tests can drive a session's whole life over the command table before those
// handlers exist.

// Takes the dialect from the request, gives the session a FakeBrowser made
// from `config` with its first web view as the current window, and answers
// the returned capabilities, {"browserName"}, inside {"sessionId",
// "capabilities"} in a W3C session. When "capabilities.alwaysMatch.
// webSocketUrl" is true they also hold "webSocketUrl", and the session is
// registered for one WebSocket.
Status StandInInitSession(const FakeBrowserConfig& config, const InitSessionParams& bound_params, Session* session,
                          const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);

// Ends the session, quitting its browser unless `allow_detach` and the session
// is detached.
Status StandInQuit(bool allow_detach, Session* session, const ostrel::DictionaryValue& params,
                   std::unique_ptr<ostrel::Value>* value);

// Answers the capabilities returned when the session was made.
Status StandInGetSessionCapabilities(Session* session, const ostrel::DictionaryValue& params,
                                     std::unique_ptr<ostrel::Value>* value);

#endif  // TESTS_FAKES_STAND_IN_SESSION_COMMANDS_H_
