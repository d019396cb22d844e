// Window commands that reach the page directly: DevTools commands passed
// through from the client, the focused element, legacy typing and the legacy
// storage commands.

#include "velmoradriver/page_commands.h"

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/key_converter.h"
#include "velmoradriver/send_keys.h"
#include "velmoradriver/session.h"

namespace {

// Each script names the storage object through its one "%s".
constexpr char kGetStorageKeysScript[] =
    "var keys = [];var storage = %s;for (var i = 0; i < storage.length; i++) {  keys.push(storage.key(i));}keys";
constexpr char kGetStorageItemFunction[] = "function(key) { return %s[key]; }";
constexpr char kSetStorageItemFunction[] = "function(key, value) { %s[key] = value; }";
constexpr char kRemoveStorageItemFunction[] = "function(key) { %s.removeItem(key) }";
constexpr char kClearStorageScript[] = "%s.clear()";
constexpr char kGetStorageSizeScript[] = "%s.length";

// The DevTools method under `method_key` and its "params".
Status GetDevToolsCommand(const ostrel::DictionaryValue& params, const char* method_key, std::string* method,
                          const ostrel::DictionaryValue** command_params) {
  // A method that is absent and one that is not a string, such as {"cmd":1}, give the same error.
  if (!params.GetStringWithoutPathExpansion(method_key, method)) return Status(kInvalidArgument, "command not passed");
  // Required even when the method takes no parameters; the client then sends an empty dictionary.
  // The callers borrow the dictionary through a pointer and do not free it.
  if (!params.GetDictionaryWithoutPathExpansion("params", command_params))
    return Status(kInvalidArgument, "params not passed");
  return Status(kOk);
}

// The storage name comes from the command table, never from the client.
std::string StorageScript(const char* format, const std::string& storage) {
  // With kGetStorageSizeScript and "localStorage" this gives "localStorage.length".
  return ostrel::StringPrintf(format, storage.c_str());
}

// Runs a script that takes nothing from the client in the session's current frame, so the storage
// is the one that frame's document sees. The false means that a promise is not awaited.
Status EvaluateStorageScript(const char* format, const std::string& storage, Session* session, WebView* web_view,
                             std::unique_ptr<ostrel::Value>* value) {
  return web_view->EvaluateScript(session->GetCurrentFrameId(), StorageScript(format, storage), false, value);
}

// The client's strings reach the page only as arguments, never as script text.
Status CallStorageFunction(const char* format, const std::string& storage, const ostrel::DictionaryValue& params,
                           bool with_value, Session* session, WebView* web_view,
                           std::unique_ptr<ostrel::Value>* value) {
  ostrel::ListValue args;
  std::string key;
  // Checked before the value, so a request lacking both is told about 'key'. Either failure
  // returns before anything runs in the page.
  if (!params.GetStringWithoutPathExpansion("key", &key)) return Status(kInvalidArgument, "'key' must be a string");
  args.AppendString(key);
  // Getting and removing pass false, and then a "value" sent along is ignored rather than refused.
  if (with_value) {
    std::string item;
    if (!params.GetStringWithoutPathExpansion("value", &item))
      return Status(kInvalidArgument, "'value' must be a string");
    args.AppendString(item);
  }
  return web_view->CallFunction(session->GetCurrentFrameId(), StorageScript(format, storage), args, value);
}

}  // namespace

// Sends a DevTools command and reports just success or failure: value stays unset even when the
// browser answers with a result.
Status ExecuteSendCommand(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  std::string method;
  const ostrel::DictionaryValue* command_params = nullptr;
  Status status = GetDevToolsCommand(params, "cmd", &method, &command_params);
  if (status.IsError()) return status;
  return web_view->SendCommand(method, *command_params);
}

// Takes the shape of a raw DevTools message, so the method is under "method" here and not under
// "cmd". The client picks the id itself, and it is passed on unchanged.
Status ExecuteSendCommandFromWebSocket(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                                       std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  std::string method;
  const ostrel::DictionaryValue* command_params = nullptr;
  Status status = GetDevToolsCommand(params, "method", &method, &command_params);
  if (status.IsError()) return status;
  // Negative ids cannot meet the ids that the driver's own commands use.
  int client_command_id = 0;
  // The first test refuses an id that is missing or not an integer, such as "-1" in quotes; the
  // second refuses 0 and 4 alike, while -1 passes.
  if (!params.GetIntegerWithoutPathExpansion("id", &client_command_id) || client_command_id >= 0)
    return Status(kInvalidArgument, "command id must be negative");
  return web_view->SendCommandFromWebSocket(method, *command_params, client_command_id);
}

// Differs from ExecuteSendCommand in handing value on, so the browser's result reaches the client.
Status ExecuteSendCommandAndGetResult(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  std::string method;
  const ostrel::DictionaryValue* command_params = nullptr;
  Status status = GetDevToolsCommand(params, "cmd", &method, &command_params);
  if (status.IsError()) return status;
  return web_view->SendCommandAndGetResult(method, *command_params, value);
}

Status ExecuteGetActiveElement(Session* session, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                               std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  return GetActiveElementReference(session, web_view, value);
}

// Types into whatever has the focus, without naming an element. A "value" that is a plain string
// is refused, since the keys must come as a list.
Status ExecuteType(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                   std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  const ostrel::ListValue* keys = nullptr;
  if (!params.GetListWithoutPathExpansion("value", &keys)) return Status(kInvalidArgument, "'value' must be a list");
  return SendKeysOnWindow(web_view, *keys, false, &session->sticky_modifiers, &ConvertKeysToKeyEvents);
}

Status ExecuteGetStorageKeys(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value,
                             Timeout* /*timeout*/) {
  // The script ends in the bare expression "keys", and that array is what the evaluation yields.
  return EvaluateStorageScript(kGetStorageKeysScript, storage, session, web_view, value);
}

// The page function reads the item with brackets, which give undefined for an absent key; the
// client sees null.
Status ExecuteGetStorageItem(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* /*timeout*/) {
  return CallStorageFunction(kGetStorageItemFunction, storage, params, false, session, web_view, value);
}

// The one storage command that reads "value" as well as "key"; storing under an existing key
// replaces its item.
Status ExecuteSetStorageItem(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* /*timeout*/) {
  return CallStorageFunction(kSetStorageItemFunction, storage, params, true, session, web_view, value);
}

// Removing a key that is not there is no error, as removeItem() then does nothing.
Status ExecuteRemoveStorageItem(const std::string& storage, Session* session, WebView* web_view,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                                Timeout* /*timeout*/) {
  return CallStorageFunction(kRemoveStorageItemFunction, storage, params, false, session, web_view, value);
}

// Empties the named storage for all documents that share it, not just the current frame's.
Status ExecuteClearStorage(const std::string& storage, Session* session, WebView* web_view,
                           const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value,
                           Timeout* /*timeout*/) {
  return EvaluateStorageScript(kClearStorageScript, storage, session, web_view, value);
}

// Counts the stored items, not their characters or bytes.
Status ExecuteGetStorageSize(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value,
                             Timeout* /*timeout*/) {
  return EvaluateStorageScript(kGetStorageSizeScript, storage, session, web_view, value);
}
