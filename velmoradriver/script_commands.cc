// The client's own scripts, run in the current frame under the session's
// script timeout.

#include "velmoradriver/script_commands.h"

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

Status GetScript(const ostrel::DictionaryValue& params, std::string* script) {
  if (!params.GetStringWithoutPathExpansion("script", script))
    return Status(kInvalidArgument, "'script' must be a string");
  return Status(kOk);
}

// A line comment at the script's end would otherwise swallow the closing text
// that the script is wrapped in.
void EndLineComment(std::string* script) {
  if (script->find("//") != std::string::npos) *script += "\n";
}

Status GetArgs(const ostrel::DictionaryValue& params, const ostrel::ListValue** args) {
  if (!params.GetListWithoutPathExpansion("args", args)) return Status(kInvalidArgument, "'args' must be a list");
  return Status(kOk);
}

// A timed-out script is the script's fault, not a navigation's: code 28 keeps
// the window command from running it again.
Status ScriptStatus(const Status& status) { return status.code() == kTimeout ? Status(kScriptTimeout) : status; }

// A script that never yields leaves the page unable to answer: the checks for
// navigations after it are bounded by the same deadline, or the session would
// hang on them.
void BoundByScriptTimeout(const Session& session, Timeout* timeout) { timeout->SetDuration(session.script_timeout); }

// The scripts that stand for DevTools operations instead of JavaScript; false
// when `script` is none of them.
bool RunCommandScript(WebView* web_view, const std::string& script, std::unique_ptr<ostrel::Value>* value,
                      Status* status) {
  if (script == ":takeHeapSnapshot") {
    *status = web_view->TakeHeapSnapshot(value);
  } else if (script == ":startProfile") {
    *status = web_view->StartProfile();
  } else if (script == ":endProfile") {
    *status = web_view->EndProfile(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Status ExecuteExecuteScript(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  std::string script;
  Status status = GetScript(params, &script);
  if (status.IsError()) return status;
  if (RunCommandScript(web_view, script, value, &status)) return status;
  const ostrel::ListValue* args = nullptr;
  status = GetArgs(params, &args);
  if (status.IsError()) return status;
  EndLineComment(&script);
  BoundByScriptTimeout(*session, timeout);
  return ScriptStatus(
      web_view->CallUserSyncScript(session->GetCurrentFrameId(), script, *args, session->script_timeout, value));
}

Status ExecuteExecuteAsyncScript(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value, Timeout* timeout) {
  std::string script;
  const ostrel::ListValue* args = nullptr;
  Status status = GetScript(params, &script);
  if (status.IsOk()) status = GetArgs(params, &args);
  if (status.IsError()) return status;
  EndLineComment(&script);
  BoundByScriptTimeout(*session, timeout);
  return ScriptStatus(web_view->CallUserAsyncFunction(session->GetCurrentFrameId(), "async function(){" + script + "}",
                                                      *args, session->script_timeout, value));
}
