// Stand-ins for the command handlers and command wrappers that are not built
// yet, kept in this one file so that each of them, once built in its own file,
// is simply deleted from here.
//
// Every stand-in answers the same error: kUnsupportedOperation (HTTP 500 in
// the W3C form, "status" 405 in the legacy form) with the message
// "<name> is not built yet", <name> being the function's own name.
// kUnknownCommand would be wrong: the legacy form turns it into 501
// "unimplemented command", which says the path is unknown.

#include <memory>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "velmoradriver/alert_commands.h"
#include "velmoradriver/element_commands.h"
#include "velmoradriver/session.h"
#include "velmoradriver/session_commands.h"
#include "velmoradriver/status.h"
#include "velmoradriver/webauthn_commands.h"
#include "velmoradriver/window_commands.h"

namespace {

Status NotBuilt(const std::string& name) { return Status(kUnsupportedOperation, name + " is not built yet"); }

}  // namespace

// Handlers and the wrappers run on session threads.

#define NOT_BUILT(name, ...) \
  Status name(__VA_ARGS__) { return NotBuilt(#name); }
#define SESSION_COMMAND_PARAMS Session*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*
#define WINDOW_COMMAND_PARAMS \
  Session*, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*, Timeout*
#define ELEMENT_COMMAND_PARAMS \
  Session*, WebView*, const std::string&, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*
#define ALERT_COMMAND_PARAMS Session*, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*
#define WEBAUTHN_COMMAND_PARAMS WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*

// session_commands

// window_commands

// element_commands

NOT_BUILT(ExecuteTypeElement, ELEMENT_COMMAND_PARAMS)

// webauthn_commands

#undef WEBAUTHN_COMMAND_PARAMS
#undef ALERT_COMMAND_PARAMS
#undef ELEMENT_COMMAND_PARAMS
#undef WINDOW_COMMAND_PARAMS
#undef SESSION_COMMAND_PARAMS
#undef NOT_BUILT
