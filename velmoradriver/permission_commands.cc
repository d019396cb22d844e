// The window command that sets a permission's state for the current page.

#include "velmoradriver/permission_commands.h"

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/session.h"
#include "velmoradriver/status.h"

// The first failing check decides the answer, in the order descriptor, name, state, oneRealm,
// spelling of the state, and the browser is called only after they have passed. The value slot is
// never written, so success is told by the status alone.
Status ExecuteSetPermission(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  // A missing key and a value that is not a dictionary both leave the descriptor null, so one test
  // refuses both.
  const ostrel::Value* given = params.FindKey("descriptor");
  const ostrel::DictionaryValue* descriptor = given ? given->GetIfDict() : nullptr;
  if (!descriptor) return Status(kInvalidArgument, "no descriptor dictionary");
  const ostrel::Value* name = descriptor->FindKey("name");
  if (!name || !name->is_string()) return Status(kInvalidArgument, "no name in descriptor");
  const ostrel::Value* state = params.FindKey("state");
  if (!state || !state->is_string()) return Status(kInvalidArgument, "no permission state");
  bool one_realm = false;
  if (!GetOptionalBool(params, "oneRealm", &one_realm))
    return Status(kInvalidArgument, "oneRealm defined but not a boolean");

  PermissionState permission_state = PermissionState::kPrompt;
  const std::string& state_name = state->GetString();
  // The match is exact: "Granted" falls through to the refusal.
  if (state_name == "granted") {
    permission_state = PermissionState::kGranted;
  } else if (state_name == "denied") {
    permission_state = PermissionState::kDenied;
  } else if (state_name == "prompt") {
    permission_state = PermissionState::kPrompt;
  } else {
    return Status(kInvalidArgument, "unrecognized permission state");
  }
  // The browser gets its own copy of the whole descriptor, not just the name, since the original
  // belongs to params.
  return session->browser->SetPermission(descriptor->DeepCopy(), permission_state, one_realm, web_view);
}
