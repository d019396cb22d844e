/*
 * Carries a session through its life with a FakeBrowser in place of a real one. StandInInitSession
 * has to run first: it fills in the browser and the returned capabilities, which the other two
 * handlers dereference without a null check.
 */
#include "tests/fakes/stand_in_session_commands.h"

#include <string>
#include <utility>

#include "ostrel/base/location.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/session_connection_map.h"
#include "velmoradriver/w3c_setting.h"

Status StandInInitSession(const FakeBrowserConfig& config, const InitSessionParams& bound_params, Session* session,
                          const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  session->w3c = GetW3CSetting(params);
  const ostrel::Value* web_socket_url = params.FindPath("capabilities.alwaysMatch.webSocketUrl");
  // A missing path or a value that is not a boolean, such as the string "true", counts as not
  // requested.
  session->web_socket_requested = web_socket_url && web_socket_url->is_bool() && web_socket_url->GetBool();
  session->browser = std::make_unique<FakeBrowser>(config);
  if (!config.web_view_ids.empty()) session->current_window = config.web_view_ids.front();

  session->returned_capabilities = std::make_unique<ostrel::DictionaryValue>();
  session->returned_capabilities->SetString("browserName", config.browser_name);
  if (session->web_socket_requested) {
    SessionConnectionMap* connections = bound_params.session_connection_map;
    // The map is changed on the command task runner, not here. The closure copies the id, so it
    // does not depend on the session still existing, but the map must outlive the task.
    bound_params.cmd_task_runner->PostTask(
        FROM_HERE, ostrel::OnceClosure([connections, id = session->id] { connections->emplace(id, -1); }));
    session->returned_capabilities->SetString("webSocketUrl", "ws://" + session->host + "/session/" + session->id);
  }
  // Outside W3C the capabilities are the whole answer. Both forms send a deep copy, because the
  // session keeps its own for StandInGetSessionCapabilities.
  if (!session->w3c) {
    *value = session->returned_capabilities->DeepCopy();
    return Status(kOk);
  }
  auto answer = std::make_unique<ostrel::DictionaryValue>();
  answer->SetString("sessionId", session->id);
  answer->Set("capabilities", session->returned_capabilities->DeepCopy());
  *value = std::move(answer);
  return Status(kOk);
}

Status StandInQuit(bool allow_detach, Session* session, const ostrel::DictionaryValue& /*params*/,
                   std::unique_ptr<ostrel::Value>* /*value*/) {
  // Set before the browser is asked to quit, so the session is marked as ended even when Quit
  // returns an error.
  session->quit = true;
  if (allow_detach && session->detach) return Status(kOk);
  return session->browser->Quit();
}

Status StandInGetSessionCapabilities(Session* session, const ostrel::DictionaryValue& /*params*/,
                                     std::unique_ptr<ostrel::Value>* value) {
  *value = session->returned_capabilities->DeepCopy();
  return Status(kOk);
}
