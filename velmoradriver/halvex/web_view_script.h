#ifndef VELMORADRIVER_HALVEX_WEB_VIEW_SCRIPT_H_
#define VELMORADRIVER_HALVEX_WEB_VIEW_SCRIPT_H_

#include <functional>
#include <memory>
#include <string>

#include "ostrel/base/time.h"
#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
class ListValue;
class Value;
}  // namespace ostrel

class DevToolsClient;
class Timeout;

// Script evaluation on one DevTools client. A context id of 0 is the target's
// default context; a duration of TimeDelta::Max() sets no time limit.

// One "Runtime.evaluate"; `result` receives its "result" dictionary. An
// exception thrown by the expression is a kUnknownError.
Status EvaluateScriptInContext(DevToolsClient* client, int context_id, const std::string& expression,
                               bool return_by_reference, const ostrel::TimeDelta& timeout, bool await_promise,
                               std::unique_ptr<ostrel::DictionaryValue>* result);

// The expression's value; undefined is a none value.
Status EvaluateScriptAndGetValue(DevToolsClient* client, int context_id, const std::string& expression,
                                 const ostrel::TimeDelta& timeout, bool await_promise,
                                 std::unique_ptr<ostrel::Value>* result);

// The remote object id of the expression's value; `got_object` is false for a
// value that is no object.
Status EvaluateScriptAndGetObject(DevToolsClient* client, int context_id, const std::string& expression,
                                  const ostrel::TimeDelta& timeout, bool await_promise, bool* got_object,
                                  std::string* object_id);

// The expression that applies the call-function script to `function` (a
// function's text) and `args`. With `unwrapped_return` the script answers the
// function's outcome itself instead of a {status, value} object.
Status BuildCallFunctionExpression(const std::string& function, const ostrel::ListValue& args, bool w3c,
                                   bool unwrapped_return, std::string* expression);

// Turns the {status, value} answer of the call-function script into a status
// and the value.
Status ParseCallFunctionResult(const ostrel::Value& answer, std::unique_ptr<ostrel::Value>* result);

// Runs `function` through the call-function script and, when its outcome is a
// DOM node, gives the node's id.
Status GetNodeIdFromFunction(DevToolsClient* client, int context_id, const std::string& function,
                             const ostrel::ListValue& args, bool w3c, bool* found, int* node_id);

// The function that answers the outcome an asynchronous script recorded.
const std::string& GetAsyncResultPollFunction();

// Asks `poll` for an asynchronous script's outcome until it has one or
// `timeout` expires, sleeping through `sleep` at most 100 ms between polls and
// never past the deadline.
using AsyncResultPoll = std::function<Status(std::unique_ptr<ostrel::Value>* answer)>;
using Sleeper = std::function<void(ostrel::TimeDelta duration)>;
Status WaitForAsyncResult(const AsyncResultPoll& poll, const Timeout& timeout, const Sleeper& sleep,
                          std::unique_ptr<ostrel::Value>* result);

#endif  // VELMORADRIVER_HALVEX_WEB_VIEW_SCRIPT_H_
