/*
 * Carries commands from the command thread to the sessions' own threads and brings the answers
 * back. Creating a session starts a thread, binds the session to it and enters the thread in the
 * map; later commands look the id up there and are posted to that thread. A session that has quit
 * is deleted on its own thread, and a task posted to the command thread then erases its map entry.
 * Commands for the whole map run a one-session command on every entry and collect the answers in a
 * nested run loop.
 */
#include "velmoradriver/commands.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/system/sys_info.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/weak_ptr.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/ids.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/command_timeout.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/notify_command_listeners.h"
#include "velmoradriver/session.h"
#include "velmoradriver/version.h"
#include "velmoradriver/w3c_setting.h"

namespace {

// The dialect of replies made without a live session to ask, and of the status, list and quit-all
// answers.
constexpr bool kLegacyDialect = false;

// Shared by the map lookup on the command thread and the check on the session thread, so a client
// gets the same status whichever of them finds the session missing.
Status NoSessionStatus(bool return_ok_without_session) {
  return return_ok_without_session ? Status(kOk) : Status(kInvalidSessionId);
}

// The task takes its own copies of the status and id and owns the value, because the session may
// be deleted before the command thread gets to run it. The closure is mutable so that the value
// can be moved out into the callback.
void PostReply(const std::shared_ptr<ostrel::SingleThreadTaskRunner>& cmd_task_runner, const CommandCallback& callback,
               const Status& status, std::unique_ptr<ostrel::Value> value, const std::string& session_id, bool w3c) {
  cmd_task_runner->PostTask(
      FROM_HERE, ostrel::OnceClosure([callback, status, value = std::move(value), session_id, w3c]() mutable {
        callback.Run(status, std::move(value), session_id, w3c);
      }));
}

// The COMMAND and RESPONSE lines are left out when the session's own driver
// log is switched off.
bool ShouldLogCommandTraffic(const Session& session) {
  return IsVerboseLogOn(0) && (!session.driver_log || session.driver_log->min_level() != LogLevel::kOff);
}

// Has to run before the value is moved into the reply and before the session is deleted. An error
// is logged instead of a value; a success without a value logs the name alone, with no trailing
// space.
void LogResponse(const Session& session, const std::string& command_name, const Status& status,
                 const ostrel::Value* value) {
  if (!ShouldLogCommandTraffic(session)) return;
  std::string text;
  if (status.IsError()) {
    text = "ERROR " + status.message();
  } else if (value) {
    text = FormatValueForDisplay(*value);
  }
  VLOG(0) << "[" << session.id << "] RESPONSE " << command_name << (text.empty() ? "" : " ") << text;
}

void AddSessionInfo(const Browser& browser, Status* status) {
  const BrowserInfo& info = browser.GetBrowserInfo();
  status->AddDetails("Session info: " + info.browser_name + "=" + info.browser_version);
}

// Turns the failure of a command into what the client should see: a crashed
// page ends the session, a lost connection to a window that is gone is the
// success of a command that closed its own window, and a browser that is gone
// says so.
Status ExplainCommandFailure(Session* session, const Status& command_status) {
  // The caller has checked that the session has a browser, so this is not null.
  Browser* browser = session->browser.get();
  Status status = command_status;
  // A session already quitting skips the crash branch, so its browser is not asked to quit a
  // second time here. A lost connection is still looked into below.
  if (!session->quit && browser->HasCrashedWebView()) {
    // Makes the caller delete the session and stop its thread once this returns.
    session->quit = true;
    std::string message = "session deleted because of page crash";
    if (!session->detach) {
      const Status quit_status = browser->Quit();
      if (quit_status.IsError()) message += ", but failed to kill browser:" + quit_status.message();
    }
    // The command's own error is kept as the cause, after a "from" in the message, so the client
    // sees both the crash and what it had asked for.
    status = Status(kUnknownError, message, command_status);
  } else if (status.code() == kDisconnected) {
    std::vector<std::string> web_view_ids;
    const Status ids_status = browser->GetWebViewIds(&web_view_ids, session->w3c);
    // Only a list actually read can show the window closed; a browser that is
    // gone is the answer itself.
    if (ids_status.code() == kBrowserNotReachable) {
      status = ids_status;
    } else if (ids_status.IsError()) {
      // The window's fate is unknown, so the disconnect stays the answer, with the reason for the
      // doubt added.
      status.AddDetails("failed to check if window was closed: " + ids_status.message());
    } else if (std::find(web_view_ids.begin(), web_view_ids.end(), session->current_window) == web_view_ids.end()) {
      // With "current" as the current window and only "other" in the list, the window is gone and
      // the command has succeeded.
      status = Status(kOk);
    }
  }
  // Comes last, so that it describes whichever error is finally sent; a disconnect turned into
  // success gets no session info.
  if (status.IsError()) AddSessionInfo(*browser, &status);
  return status;
}

// Runs `command` with the session's time for commands without a limit of
// their own as its deadline, unless the command sets one of its own: no wait
// made for a command outlasts it.
Status RunWithinPageLoadTimeout(const SessionCommand& command, Session* session, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* value) {
  // Declared before the scope that takes its address, so it is destroyed after it. A page load
  // timeout of 3 seconds and an implicit wait of 2 give a deadline of 5.
  const Timeout page_load_timeout(session->UnlimitedCommandTime());
  ScopedCommandTimeout command_timeout(&page_load_timeout);
  return command.Run(session, params, value);
}

// What a fan-out command gathers while it waits. The reply handlers hold weak
// pointers to it, so that answers arriving after the wait are dropped.
struct FanOut {
  // Sessions that have not answered yet. It stays above zero when the time limit ends the wait.
  size_t remaining = 0;
  // Set before the first command runs, because a command may answer before it returns and the last
  // answer runs this.
  ostrel::RepeatingClosure quit_waiting;
  // Filled in the order of the answers, not in the order of the map.
  ostrel::ListValue sessions;
  // The last member, so it is destroyed first and the weak pointers are cut off before the other
  // fields go.
  ostrel::WeakPtrFactory<FanOut> weak_factory{this};
};

// Relies on each session answering exactly once. With three sessions the count goes 3, 2, 1, 0 and
// the third answer ends the wait; a further one would wrap the unsigned count.
void CountSessionReply(FanOut* fan_out) {
  if (--fan_out->remaining == 0) fan_out->quit_waiting.Run();
}

// The presence of a value alone decides whether the session is listed. One without a value is
// still counted, as otherwise the wait would last until the time limit.
void OnSessionCapabilities(ostrel::WeakPtr<FanOut> fan_out, const Status& /*status*/,
                           std::unique_ptr<ostrel::Value> value, const std::string& session_id, bool /*w3c*/) {
  if (!fan_out) return;
  if (value) {
    auto session = std::make_unique<ostrel::DictionaryValue>();
    session->SetString("id", session_id);
    session->Set("capabilities", std::move(value));
    fan_out->sessions.Append(std::move(session));
  }
  CountSessionReply(fan_out.get());
}

// The outcome is not looked at: a quit that failed counts as an answer just like one that
// succeeded.
void OnSessionQuit(ostrel::WeakPtr<FanOut> fan_out, const Status& /*status*/, std::unique_ptr<ostrel::Value> /*value*/,
                   const std::string& /*session_id*/, bool /*w3c*/) {
  if (!fan_out) return;
  CountSessionReply(fan_out.get());
}

using SessionReplyHandler = void (*)(ostrel::WeakPtr<FanOut>, const Status&, std::unique_ptr<ostrel::Value>,
                                     const std::string&, bool);

// Runs `command` on every session and waits, at most `time_limit`, for their
// answers, while the command thread goes on serving other tasks.
void RunOnEverySession(ostrel::TimeDelta time_limit, const Command& command, SessionThreadMap* session_thread_map,
                       const ostrel::DictionaryValue& params, SessionReplyHandler on_reply, FanOut* fan_out) {
  fan_out->remaining = session_thread_map->size();
  // Without sessions no answer would come to end the loop, and the caller would wait out the whole
  // limit.
  if (fan_out->remaining == 0) return;
  ostrel::RunLoop run_loop;
  fan_out->quit_waiting = run_loop.QuitClosure();
  // The commands must not erase map entries while this loop runs. The removal of a session that
  // ends is a posted task, so it runs at the earliest inside run_loop.Run() below.
  for (const auto& [id, thread_info] : *session_thread_map) {
    command.Run(params, id, ostrel::BindRepeating(on_reply, fan_out->weak_factory.GetWeakPtr()));
  }
  // The limit counts from here, after the commands have been sent. The task holds a quit closure
  // rather than `fan_out`, since it also comes due after an early end, when `fan_out` may be gone.
  ostrel::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE, ostrel::OnceClosure([quit = run_loop.QuitClosure()] { quit.Run(); }), time_limit);
  // Tasks of this thread run in here, so the map can gain and lose sessions during the wait. A
  // session added now is not asked, and `remaining` is not adjusted.
  run_loop.Run();
}

}  // namespace

// Needs no session and answers before it returns, with an empty session id whatever id was passed
// in.
void ExecuteGetStatus(const ostrel::DictionaryValue& /*params*/, const std::string& /*session_id*/,
                      const CommandCallback& callback) {
  ostrel::DictionaryValue info;
  info.SetBoolean("ready", true);
  info.SetString("message", ostrel::StringPrintf("%s ready for new sessions.", kVelmoraDriverName));
  info.SetString("build.version", kVelmoraDriverVersion);
  int major = 0;
  int minor = 0;
  int patch = 0;
  ostrel::SysInfo::OperatingSystemVersionNumbers(&major, &minor, &patch);
  info.SetString("os.name", ostrel::SysInfo::OperatingSystemName());
  info.SetString("os.version", ostrel::StringPrintf("%d.%d.%d", major, minor, patch));
  info.SetString("os.arch", ostrel::SysInfo::OperatingSystemArchitecture());
  callback.Run(Status(kOk), std::make_unique<ostrel::DictionaryValue>(std::move(info)), std::string(), kLegacyDialect);
}

void ExecuteCreateSession(SessionThreadMap* session_thread_map, const Command& init_session_cmd,
                          const ostrel::DictionaryValue& params, const std::string& host,
                          const CommandCallback& callback) {
  const std::string new_id = GenerateId();
  auto session = std::make_unique<Session>(new_id, host);
  auto thread_info = std::make_unique<SessionThreadInfo>(new_id, GetW3CSetting(params));
  // Replaces the stop that the thread info made for itself, so that the command thread can end the
  // browser through the map entry without touching the session. It must be read before the session
  // is moved into the task below.
  thread_info->browser_stop = session->browser_stop;
  if (!thread_info->thread.Start()) {
    callback.Run(Status(kUnknownError, "failed to start a thread for the new session"), nullptr, std::string(),
                 session->w3c);
    // Nothing has been entered in the map yet, so returning drops both the session and its thread
    // object.
    return;
  }
  // Until it runs, the task owns the session, so a task dropped unrun deletes
  // it.
  thread_info->thread.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([session = std::move(session)]() mutable {
                                                // From here on the session belongs to its thread
                                                // through the bound pointer, and
                                                // ExecuteSessionCommandOnSessionThread deletes it
                                                // once it has quit.
                                                SetCurrentSession(session.release());
                                              }));
  (*session_thread_map)[new_id] = std::move(thread_info);
  // Must come last: a command forwarded by ExecuteSessionCommand looks the id up in the map, and
  // behind the task queued above it finds the session already bound.
  init_session_cmd.Run(params, new_id, callback);
}

void ExecuteGetSessions(const Command& session_capabilities_command, SessionThreadMap* session_thread_map,
                        const ostrel::DictionaryValue& params, const std::string& session_id,
                        const CommandCallback& callback) {
  ExecuteGetSessionsWithin(kFanOutTimeLimit, session_capabilities_command, session_thread_map, params, session_id,
                           callback);
}

void ExecuteGetSessionsWithin(ostrel::TimeDelta time_limit, const Command& session_capabilities_command,
                              SessionThreadMap* session_thread_map, const ostrel::DictionaryValue& params,
                              const std::string& session_id, const CommandCallback& callback) {
  FanOut fan_out;
  RunOnEverySession(time_limit, session_capabilities_command, session_thread_map, params, &OnSessionCapabilities,
                    &fan_out);
  // Success also when the limit cut the wait short; the list then simply lacks the sessions that
  // had not answered.
  callback.Run(Status(kOk), std::make_unique<ostrel::ListValue>(std::move(fan_out.sessions)), session_id,
               kLegacyDialect);
}

void ExecuteQuitAll(const Command& quit_command, SessionThreadMap* session_thread_map,
                    const ostrel::DictionaryValue& params, const std::string& session_id,
                    const CommandCallback& callback) {
  ExecuteQuitAllWithin(kFanOutTimeLimit, quit_command, session_thread_map, params, session_id, callback);
}

void ExecuteQuitAllWithin(ostrel::TimeDelta time_limit, const Command& quit_command,
                          SessionThreadMap* session_thread_map, const ostrel::DictionaryValue& params,
                          const std::string& session_id, const CommandCallback& callback) {
  FanOut fan_out;
  RunOnEverySession(time_limit, quit_command, session_thread_map, params, &OnSessionQuit, &fan_out);
  // Sent whether or not all sessions answered in time, so success here does not say that every one
  // of them has quit.
  callback.Run(Status(kOk), nullptr, session_id, kLegacyDialect);
}

void ExecuteSessionCommand(SessionThreadMap* session_thread_map, const std::string& command_name,
                           const SessionCommand& command, bool w3c_standard_command, bool return_ok_without_session,
                           const ostrel::DictionaryValue& params, const std::string& session_id,
                           const CommandCallback& callback) {
  const auto it = session_thread_map->find(session_id);
  if (it == session_thread_map->end()) {
    // Answered at once on this thread, with the id the client asked for.
    callback.Run(NoSessionStatus(return_ok_without_session), nullptr, session_id, kLegacyDialect);
    return;
  }
  // The task gets its own copy of the params, as the caller's may be gone when it runs. The task
  // runner is taken here, on the command thread, so the reply comes back to it. The map must
  // outlive the task, which carries a pointer to it for the final removal.
  it->second->thread.task_runner()->PostTask(
      FROM_HERE, ostrel::BindOnce(&ExecuteSessionCommandOnSessionThread, command_name, command, w3c_standard_command,
                                  return_ok_without_session, params.DeepCopy(),
                                  ostrel::SingleThreadTaskRunner::GetCurrentDefault(), callback,
                                  ostrel::BindOnce(&TerminateSessionThread, session_thread_map, session_id)));
}

// With a `grace` of 2 seconds, a quit queued behind a command that would take 60 leads to the stop
// being fired after 2; the command then fails and the quit gets its turn.
void ExecuteSessionQuit(ostrel::TimeDelta grace, bool spare_detached, SessionThreadMap* session_thread_map,
                        const std::string& command_name, const SessionCommand& command, bool w3c_standard_command,
                        bool return_ok_without_session, const ostrel::DictionaryValue& params,
                        const std::string& session_id, const CommandCallback& callback) {
  ExecuteSessionCommand(session_thread_map, command_name, command, w3c_standard_command, return_ok_without_session,
                        params, session_id, callback);
  const auto it = session_thread_map->find(session_id);
  // An unknown id has been answered above and has no browser to stop. For a known one, the delayed
  // task shares ownership of the stop, so it can come due after the session and its map entry are
  // gone.
  if (it == session_thread_map->end()) return;
  // A quit that has begun disarms the stop, so this does nothing then.
  ostrel::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE, ostrel::OnceClosure([stop = it->second->browser_stop, spare_detached] { stop->Fire(spare_detached); }),
      grace);
}

void ExecuteSessionCommandOnSessionThread(const std::string& command_name, const SessionCommand& command,
                                          bool w3c_standard_command, bool return_ok_without_session,
                                          std::unique_ptr<ostrel::DictionaryValue> params,
                                          std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner,
                                          const CommandCallback& callback,
                                          ostrel::OnceClosure terminate_on_cmd_thread) {
  Session* session = GetCurrentSession();
  if (!session) {
    // The session ended while this command waited in the queue.
    PostReply(cmd_task_runner, callback, NoSessionStatus(return_ok_without_session), nullptr, std::string(),
              kLegacyDialect);
    // Nothing is posted for the thread's removal, because the command that ended the session has
    // already done that.
    return;
  }

  // Written before the listeners and the dialect check, so commands that are then refused appear
  // in the log too.
  if (ShouldLogCommandTraffic(*session))
    VLOG(0) << "[" << session->id << "] COMMAND " << command_name << " " << PrettyPrintValueForLog(*params);

  // Runs before the dialect check, so the listeners also hear of commands refused there. A failing
  // listener leaves `quit` set, and the session is deleted below.
  Status status = NotifyCommandListenersBeforeCommand(session, command_name);
  std::unique_ptr<ostrel::Value> value;
  if (session->w3c && !w3c_standard_command) {
    status = Status(kUnknownCommand, "Cannot call non W3C standard command while in W3C mode");
    LogResponse(*session, command_name, status, nullptr);
  } else if (status.IsError()) {
    LOG(ERROR) << status.message();
  } else {
    status = RunWithinPageLoadTimeout(command, session, *params, &value);
    // A session without a browser has nothing to ask about crashes or windows, so its error is
    // passed on as it is.
    if (status.IsError() && session->browser) status = ExplainCommandFailure(session, status);
    LogResponse(*session, command_name, status, value.get());
  }

  // Copied out now, because the session may be deleted before the reply is posted.
  const std::string session_id = session->id;
  const bool w3c = session->w3c;
  const bool quit = session->quit;
  // An ended session goes before its reply, so that a client that reads the
  // reply finds the browser and its profile already gone.
  if (quit) {
    // Unbound before it is deleted, so that commands still queued on this thread find no session
    // and are answered at the top.
    SetCurrentSession(nullptr);
    delete session;
  }
  PostReply(cmd_task_runner, callback, status, std::move(value), session_id, w3c);
  // Posted instead of run here: erasing the map entry waits for this very thread to finish its
  // queue, so it has to happen on the command thread.
  if (quit) cmd_task_runner->PostTask(FROM_HERE, std::move(terminate_on_cmd_thread));
}

// By now the session is deleted, so commands left in the thread's queue are only answered as
// having no session. An id no longer in the map is ignored.
void TerminateSessionThread(SessionThreadMap* session_thread_map, const std::string& session_id) {
  session_thread_map->erase(session_id);
}

// Queues a marker task on each running thread. Tasks run in order, so once the marker has removed
// the thread's id, everything queued before it has run.
bool EndSessionThreads(SessionThreadMap* session_thread_map, ostrel::TimeDelta time_limit) {
  // The sessions whose threads have not yet run everything queued before.
  struct Busy {
    std::mutex lock;
    std::condition_variable changed;
    std::set<std::string> ids;
  };
  // Shared with the markers, since one on a thread left behind may still run after this function
  // has returned.
  auto busy = std::make_shared<Busy>();
  for (const auto& [id, thread_info] : *session_thread_map) {
    // A thread that is not running would not run its marker, and its id would hold up both waits.
    if (!thread_info->thread.IsRunning()) continue;
    {
      // A thread told earlier may be erasing its id meanwhile.
      std::lock_guard<std::mutex> hold(busy->lock);
      // Entered before the marker is posted; the other way round the marker could erase first and
      // the id would stay in the set.
      busy->ids.insert(id);
    }
    thread_info->thread.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([busy, id = id] {
                                                  std::lock_guard<std::mutex> hold(busy->lock);
                                                  busy->ids.erase(id);
                                                  busy->changed.notify_all();
                                                }));
  }
  // Gives a copy of the ids still busy, taken under the lock, and returns at once when there are
  // none.
  const auto wait = [&] {
    std::unique_lock<std::mutex> hold(busy->lock);
    busy->changed.wait_for(hold, std::chrono::microseconds(time_limit.InMicroseconds()),
                           [&] { return busy->ids.empty(); });
    return busy->ids;
  };
  // With a limit of 5 seconds a stuck session has its browser stopped after 5 and gets up to 5
  // more. The ids are still in the map, because removal tasks need this thread, which is blocked
  // here.
  for (const std::string& id : wait()) session_thread_map->at(id)->browser_stop->Fire(/*spare_detached=*/true);
  const std::set<std::string> left = wait();
  for (const std::string& id : left) {
    LOG(WARNING) << "The thread of session " << id << " does not end; leaving it to the end of the process";
    // Never joined, never destroyed: the process ends around it.
    (void)session_thread_map->at(id).release();
  }
  // Destroys the threads that have run their markers; the released entries are null by now and
  // cost no wait.
  session_thread_map->clear();
  return left.empty();
}
