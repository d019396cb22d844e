/*
 * Declares the commands that run against a session, in a shape that lets them be stored and called
 * alike. Each function ends with the three parameters of SessionCommand: the session, the
 * request's parameters and a slot for the result. Starting and quitting a session take one more
 * parameter in front, which has to be bound before they fit that type. Errors travel in the
 * returned Status, and a command with nothing to report leaves the result slot alone.
 */
#ifndef VELMORADRIVER_SESSION_COMMANDS_H_
#define VELMORADRIVER_SESSION_COMMANDS_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Forward declarations are enough, because both types appear here only by reference or pointer.
// Code that binds an InitSessionParams by value needs its full definition.
struct InitSessionParams;
class Session;

// A command that runs on its session's thread against the session.
using SessionCommand = ostrel::RepeatingCallback<Status(Session* session, const ostrel::DictionaryValue& params,
                                                        std::unique_ptr<ostrel::Value>* value)>;

// Negotiates the dialect and capabilities and starts or attaches to the
// browser; the first command on a new session's thread.
Status ExecuteInitSession(const InitSessionParams& bound_params, Session* session,
                          const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);

// Ends the session. With `allow_detach`, a session created with "detach"
// leaves its browser running.
Status ExecuteQuit(bool allow_detach, Session* session, const ostrel::DictionaryValue& params,
                   std::unique_ptr<ostrel::Value>* value);

// Returns a copy of the capabilities stored in the session; nothing is negotiated again.
Status ExecuteGetSessionCapabilities(Session* session, const ostrel::DictionaryValue& params,
                                     std::unique_ptr<ostrel::Value>* value);
// Returns the target window's handle, connecting to its web view on the way.
Status ExecuteGetWindow(Session* session, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Returns the handles still open. Closing the last window quits the browser, marks the session as
// quit and returns an empty list.
Status ExecuteCloseWindow(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);
// Lists the handles in the order in which the browser gives its web views.
Status ExecuteGetWindows(Session* session, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value);
// Takes "handle" in a W3C session and "name" otherwise; in both, the text may be a window handle
// or a window's name. A successful switch returns to the top-level document and puts the mouse at
// (0, 0).
Status ExecuteSwitchToWindow(Session* session, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value);
Status ExecuteSetTimeouts(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetTimeouts(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);
Status ExecuteSetScriptTimeout(Session* session, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value);
Status ExecuteSetImplicitWait(Session* session, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value);
Status ExecuteIsLoading(Session* session, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetGeolocation(Session* session, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetNetworkConnection(Session* session, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetNetworkConditions(Session* session, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value);
Status ExecuteSetNetworkConnection(Session* session, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value);
// Returns "x" and "y" as integers.
Status ExecuteGetWindowPosition(Session* session, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* value);
// Requires both "x" and "y"; fractions are cut off toward zero.
Status ExecuteSetWindowPosition(Session* session, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* value);
// Returns "width" and "height" as integers.
Status ExecuteGetWindowSize(Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value);
// Requires both "width" and "height", under the same number rules as the position.
Status ExecuteSetWindowSize(Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetLogTypes(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetLog(Session* session, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteUploadFile(Session* session, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value);
Status ExecuteGenerateTestReport(Session* session, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value);
Status ExecuteSetTimeZone(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_SESSION_COMMANDS_H_
