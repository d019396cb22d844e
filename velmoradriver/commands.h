#ifndef VELMORADRIVER_COMMANDS_H_
#define VELMORADRIVER_COMMANDS_H_

#include <map>
#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/threading/thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/browser_stop.h"
#include "velmoradriver/command.h"
#include "velmoradriver/session_commands.h"

// A session's own thread, with the dialect read from the new-session
// request. The flag is never updated afterwards; the command thread uses it
// only for the errors it answers itself.
struct SessionThreadInfo {
  SessionThreadInfo(const std::string& name, bool w3c) : thread(name), w3c(w3c) {}

  ostrel::Thread thread;
  const bool w3c;
  // The session's own, for ending a browser that a stuck command waits on.
  std::shared_ptr<BrowserStop> browser_stop = std::make_shared<BrowserStop>();
};

// Session id to its thread. Touched only on the command thread; erasing an
// entry stops the thread once its queued tasks have run.
using SessionThreadMap = std::map<std::string, std::unique_ptr<SessionThreadInfo>>;

// Answers the server's status, in the legacy form.
void ExecuteGetStatus(const ostrel::DictionaryValue& params, const std::string& session_id,
                      const CommandCallback& callback);

// Makes a session with a thread of its own and runs `init_session_cmd` on it.
// `host` is the value of the request's "host" header.
void ExecuteCreateSession(SessionThreadMap* session_thread_map, const Command& init_session_cmd,
                          const ostrel::DictionaryValue& params, const std::string& host,
                          const CommandCallback& callback);

// How long the commands that ask every session wait for their answers. The
// command thread keeps serving requests meanwhile.
inline constexpr ostrel::TimeDelta kFanOutTimeLimit = ostrel::TimeDelta::FromSeconds(10);

// Runs `session_capabilities_command` on every session and answers the list
// of those that answered within the time limit.
void ExecuteGetSessions(const Command& session_capabilities_command, SessionThreadMap* session_thread_map,
                        const ostrel::DictionaryValue& params, const std::string& session_id,
                        const CommandCallback& callback);
// As ExecuteGetSessions, waiting at most `time_limit`.
void ExecuteGetSessionsWithin(ostrel::TimeDelta time_limit, const Command& session_capabilities_command,
                              SessionThreadMap* session_thread_map, const ostrel::DictionaryValue& params,
                              const std::string& session_id, const CommandCallback& callback);

// Runs `quit_command` on every session, waiting for them within the time
// limit.
void ExecuteQuitAll(const Command& quit_command, SessionThreadMap* session_thread_map,
                    const ostrel::DictionaryValue& params, const std::string& session_id,
                    const CommandCallback& callback);
// As ExecuteQuitAll, waiting at most `time_limit`.
void ExecuteQuitAllWithin(ostrel::TimeDelta time_limit, const Command& quit_command,
                          SessionThreadMap* session_thread_map, const ostrel::DictionaryValue& params,
                          const std::string& session_id, const CommandCallback& callback);

// Forwards `command` to the session's thread. `w3c_standard_command` is false
// for commands of the legacy dialect only; with `return_ok_without_session`
// an unknown session id is answered with success.
void ExecuteSessionCommand(SessionThreadMap* session_thread_map, const std::string& command_name,
                           const SessionCommand& command, bool w3c_standard_command, bool return_ok_without_session,
                           const ostrel::DictionaryValue& params, const std::string& session_id,
                           const CommandCallback& callback);

// How long a quit waits behind a command of the session that does not end
// before the session's browser is ended, which ends that command.
inline constexpr ostrel::TimeDelta kBusySessionGrace = ostrel::TimeDelta::FromSeconds(2);

// Forwards a quit as ExecuteSessionCommand does. When the session's thread is
// still busy with an earlier command after `grace`, ends the session's browser
// (a detached one too, unless `spare_detached`), so that the command fails and
// the quit runs.
void ExecuteSessionQuit(ostrel::TimeDelta grace, bool spare_detached, SessionThreadMap* session_thread_map,
                        const std::string& command_name, const SessionCommand& command, bool w3c_standard_command,
                        bool return_ok_without_session, const ostrel::DictionaryValue& params,
                        const std::string& session_id, const CommandCallback& callback);

// Runs one command on the session's own thread against the session bound to
// it, and posts the reply to `cmd_task_runner`. When the session has ended, it
// is deleted here and `terminate_on_cmd_thread` is posted after the reply.
void ExecuteSessionCommandOnSessionThread(const std::string& command_name, const SessionCommand& command,
                                          bool w3c_standard_command, bool return_ok_without_session,
                                          std::unique_ptr<ostrel::DictionaryValue> params,
                                          std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner,
                                          const CommandCallback& callback, ostrel::OnceClosure terminate_on_cmd_thread);

// On the command thread: forgets the session's thread, stopping it.
void TerminateSessionThread(SessionThreadMap* session_thread_map, const std::string& session_id);

// At exit, on the command thread: waits up to `time_limit` for every session
// thread to run what is queued on it, then ends the browsers (detached ones
// aside) of the sessions still busy and waits as long again. Threads that
// still do not end are left to the end of the process; the others are stopped
// and the map is emptied. False when some were left.
bool EndSessionThreads(SessionThreadMap* session_thread_map, ostrel::TimeDelta time_limit);

#endif  // VELMORADRIVER_COMMANDS_H_
