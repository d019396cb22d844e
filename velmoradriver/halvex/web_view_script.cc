/*
 * Evaluates script through a DevTools client and turns the answers into statuses, values or node
 * ids. EvaluateScriptInContext sends the command, and the value and object variants interpret its
 * "result" dictionary. For a function call, BuildCallFunctionExpression makes the text to evaluate
 * and ParseCallFunctionResult reads a {status, value} answer, while GetNodeIdFromFunction goes by
 * way of a remote object. WaitForAsyncResult polls for a result that arrives later. Output
 * parameters are to be read only after a kOk status.
 */
#include "velmoradriver/halvex/web_view_script.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/scripts/injected_scripts.h"

namespace {

constexpr char kDocumentUnloaded[] = "document unloaded while waiting for result";
constexpr ostrel::TimeDelta kMaxPollInterval = ostrel::TimeDelta::FromMilliseconds(100);

// Page script may throw errors with any code; only the driver's own codes keep
// their meaning.
StatusCode StatusCodeFromPage(int code) {
  // A code without a name becomes kJavaScriptError. So does kOk, which means that a status built
  // from a reported failure can never count as success.
  const StatusCode status_code = static_cast<StatusCode>(code);
  if (code == kOk || std::string_view(StatusCodeToString(status_code)) == "<unknown>") {
    return kJavaScriptError;
  }
  return status_code;
}

// The status a script reported, with its "value" text as details.
Status ReportedStatus(int code, const ostrel::DictionaryValue& answer) {
  std::string details;
  // The result is ignored on purpose: an answer without a text still reports its code.
  answer.GetStringWithoutPathExpansion("value", &details);
  return Status(StatusCodeFromPage(code), details);
}

}  // namespace

Status EvaluateScriptInContext(DevToolsClient* client, int context_id, const std::string& expression,
                               bool return_by_reference, const ostrel::TimeDelta& timeout, bool await_promise,
                               std::unique_ptr<ostrel::DictionaryValue>* result) {
  ostrel::DictionaryValue params;
  params.SetString("expression", expression);
  // By reference, the value stays in the page and the answer carries an "objectId" for it; by
  // value, it is serialized into "value".
  params.SetBoolean("returnByValue", !return_by_reference);
  params.SetBoolean("awaitPromise", await_promise);
  if (context_id != 0) {
    params.SetInteger("contextId", context_id);
  }
  const Timeout deadline(timeout);
  std::unique_ptr<ostrel::DictionaryValue> response;
  Status status = client->SendCommandAndGetResultWithTimeout("Runtime.evaluate", params, &deadline, &response);
  if (status.IsError()) {
    return status;
  }
  // A throwing script still counts as a successful command and may bring a "result" describing the
  // error, so this check has to come before that dictionary is taken as the value.
  if (response->HasKey("exceptionDetails")) {
    std::string description = "unknown";
    response->GetString("result.description", &description);
    return Status(kUnknownError, "Runtime.evaluate threw exception: " + description);
  }
  std::unique_ptr<ostrel::Value> evaluated;
  // Moves the dictionary out of the response instead of copying it.
  if (!response->RemoveKey("result", &evaluated) || !evaluated->is_dict()) {
    return Status(kUnknownError, "evaluate missing dictionary 'result'");
  }
  *result = ostrel::DictionaryValue::From(std::move(evaluated));
  return Status(kOk);
}

Status EvaluateScriptAndGetValue(DevToolsClient* client, int context_id, const std::string& expression,
                                 const ostrel::TimeDelta& timeout, bool await_promise,
                                 std::unique_ptr<ostrel::Value>* result) {
  std::unique_ptr<ostrel::DictionaryValue> evaluated;
  Status status = EvaluateScriptInContext(client, context_id, expression, /*return_by_reference=*/false, timeout,
                                          await_promise, &evaluated);
  if (status.IsError()) {
    return status;
  }
  std::string type;
  if (!evaluated->GetStringWithoutPathExpansion("type", &type)) {
    return Status(kUnknownError, "Runtime.evaluate missing string 'type'");
  }
  // Undefined comes without a "value" key, so it has to be handled before the lookup below, which
  // treats a missing key as an error.
  if (type == "undefined") {
    *result = std::make_unique<ostrel::Value>();
    return Status(kOk);
  }
  std::unique_ptr<ostrel::Value> value;
  if (!evaluated->RemoveKey("value", &value)) {
    return Status(kUnknownError, "Runtime.evaluate missing 'value'");
  }
  *result = std::move(value);
  return Status(kOk);
}

Status EvaluateScriptAndGetObject(DevToolsClient* client, int context_id, const std::string& expression,
                                  const ostrel::TimeDelta& timeout, bool await_promise, bool* got_object,
                                  std::string* object_id) {
  std::unique_ptr<ostrel::DictionaryValue> evaluated;
  Status status = EvaluateScriptInContext(client, context_id, expression, /*return_by_reference=*/true, timeout,
                                          await_promise, &evaluated);
  if (status.IsError()) {
    return status;
  }
  // Primitives and null have no object id. That is a normal outcome: the call returns kOk with
  // `got_object` false and leaves `object_id` untouched.
  const ostrel::Value* id = evaluated->FindKey("objectId");
  if (!id) {
    *got_object = false;
    return Status(kOk);
  }
  if (!id->is_string()) {
    return Status(kUnknownError, "evaluate has invalid 'objectId'");
  }
  *object_id = id->GetString();
  *got_object = true;
  return Status(kOk);
}

Status BuildCallFunctionExpression(const std::string& function, const ostrel::ListValue& args, bool w3c,
                                   bool unwrapped_return, std::string* expression) {
  // JSON text doubles as a JavaScript array literal, so the arguments can be placed straight into
  // the expression.
  std::string args_json;
  if (!ostrel::JsonWriter::Write(args, &args_json)) {
    return Status(kUnknownError, "unable to serialize the function arguments");
  }
  // Built on every script call around a 5 KB wrapper: one reservation, then
  // plain appends.
  static const std::string_view wrapper = kCallFunctionScript;
  const std::string_view dialect = w3c ? "true" : "false";
  // For the arguments [1] with both flags true the text becomes (WRAPPER).apply(null, [FUNCTION,
  // [1], true, true]). Without `unwrapped_return` the last argument is left out altogether.
  const std::string_view ending = unwrapped_return ? ", true])" : "])";
  constexpr std::string_view kApply = ").apply(null, [";
  constexpr std::string_view kSeparator = ", ";
  std::string built;
  // The leading 1 is the opening parenthesis. A piece added to the appends below belongs in this
  // sum too, or the text may have to be reallocated.
  built.reserve(1 + wrapper.size() + kApply.size() + function.size() + kSeparator.size() + args_json.size() +
                kSeparator.size() + dialect.size() + ending.size());
  built.append("(").append(wrapper).append(kApply).append(function).append(kSeparator).append(args_json);
  built.append(kSeparator).append(dialect).append(ending);
  *expression = std::move(built);
  return Status(kOk);
}

Status ParseCallFunctionResult(const ostrel::Value& answer, std::unique_ptr<ostrel::Value>* result) {
  const ostrel::DictionaryValue* dict = answer.GetIfDict();
  if (!dict) {
    return Status(kUnknownError, "call function result must be a dictionary");
  }
  int status_code = 0;
  if (!dict->GetIntegerWithoutPathExpansion("status", &status_code)) {
    return Status(kUnknownError, "call function result missing int 'status'");
  }
  if (status_code != kOk) {
    return ReportedStatus(status_code, *dict);
  }
  // An answer without "value" is still a success, but `result` then keeps what it held before, so
  // callers should not count on it being set.
  if (const ostrel::Value* value = dict->FindKey("value")) {
    *result = value->Clone();
  }
  return Status(kOk);
}

Status GetNodeIdFromFunction(DevToolsClient* client, int context_id, const std::string& function,
                             const ostrel::ListValue& args, bool w3c, bool* found, int* node_id) {
  std::string expression;
  // Unwrapped, because the object id has to belong to the node itself and not to a {status, value}
  // object around it.
  Status status = BuildCallFunctionExpression(function, args, w3c, /*unwrapped_return=*/true, &expression);
  if (status.IsError()) {
    return status;
  }
  bool got_object = false;
  std::string object_id;
  status = EvaluateScriptAndGetObject(client, context_id, expression, ostrel::TimeDelta::Max(),
                                      /*await_promise=*/true, &got_object, &object_id);
  if (status.IsError()) {
    return status;
  }
  if (!got_object) {
    *found = false;
    return Status(kOk);
  }

  ostrel::DictionaryValue params;
  // Both commands below need just this id, so they share the parameters.
  params.SetString("objectId", object_id);
  std::unique_ptr<ostrel::DictionaryValue> node;
  Status request_status = client->SendCommandAndGetResult("DOM.requestNode", params, &node);
  // The object is released whatever the request gave, or it would live as
  // long as the page.
  Status release_status = client->SendCommand("Runtime.releaseObject", params);
  // Only logged, since a failed release does not make the node id any less usable.
  if (release_status.IsError()) {
    LOG(ERROR) << "Failed to release remote object: " << release_status.message();
  }
  // Looked at only after the release, but still before `node` is read, which holds an answer only
  // if the request succeeded.
  if (request_status.IsError()) {
    return request_status;
  }
  if (!node->GetIntegerWithoutPathExpansion("nodeId", node_id)) {
    return Status(kUnknownError, "DOM.requestNode missing int 'nodeId'");
  }
  *found = true;
  return Status(kOk);
}

const std::string& GetAsyncResultPollFunction() {
  // Built on the first call and reused after that. Writing the message as JSON adds the quotes and
  // escapes it needs to stand as a string literal in the script.
  static const std::string function = [] {
    std::string message;
    ostrel::JsonWriter::Write(ostrel::Value(kDocumentUnloaded), &message);
    return ostrel::StringPrintf(kGetAsyncResultFormat, kJavaScriptError, message.c_str());
  }();
  return function;
}

Status WaitForAsyncResult(const AsyncResultPoll& poll, const Timeout& timeout, const Sleeper& sleep,
                          std::unique_ptr<ostrel::Value>* result) {
  while (true) {
    std::unique_ptr<ostrel::Value> answer;
    Status status = poll(&answer);
    // The frame vanished between polls, and the script's result with it. The message is the same
    // one that the poll function carries.
    if (status.code() == kNoSuchFrame) {
      return Status(kJavaScriptError, kDocumentUnloaded);
    }
    if (status.IsError()) {
      return status;
    }
    // A poll may succeed without filling in an answer; the null check turns that into the error
    // below.
    const ostrel::DictionaryValue* info = answer ? answer->GetIfDict() : nullptr;
    if (!info) {
      return Status(kUnknownError, "async result info is not a dictionary");
    }
    int status_code = 0;
    if (!info->GetIntegerWithoutPathExpansion("status", &status_code)) {
      return Status(kUnknownError, "async result info has no int 'status'");
    }
    if (status_code != kOk) {
      return ReportedStatus(status_code, *info);
    }
    // A kOk status without "value" means that the script has not finished yet, and the loop goes
    // on.
    if (const ostrel::Value* value = info->FindKey("value")) {
      *result = value->Clone();
      return Status(kOk);
    }
    // Checked after the poll, so there is at least one poll even with an expired timeout, and a
    // result that is ready at the deadline is still delivered.
    if (timeout.IsExpired()) {
      return Status(kTimeout);
    }
    // With 5 seconds left this sleeps 100 ms, with 30 ms left only 30, after which one last poll
    // follows.
    sleep(std::min(timeout.GetRemainingTime(), kMaxPollInterval));
  }
}
