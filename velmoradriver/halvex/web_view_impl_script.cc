// Script evaluation in a frame of the view, and finding nodes and frames by
// script.

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/platform_thread.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/dom_tracker.h"
#include "velmoradriver/halvex/frame_tracker.h"
#include "velmoradriver/halvex/web_view_holder.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/halvex/web_view_script.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/scripts/injected_scripts.h"

// Hands an operation over to the child view that owns the frame. An empty optional means the frame
// is not a child's and the caller must do the work itself; a set one holds the final status,
// success or failure, so callers test the optional before the status.
std::optional<Status> WebViewImpl::RunInChildFrameView(const std::string& frame,
                                                       const std::function<Status(WebViewImpl* owner)>& operation) {
  if (frame.empty() || !frame_tracker_) {
    return std::nullopt;
  }
  // The tracker holds only this view and child views.
  auto* owner = static_cast<WebViewImpl*>(frame_tracker_->GetTargetForFrame(frame));
  // Operations call the same method again on the owner with the same frame. Treating this view as
  // "not a child" ends that recursion.
  if (!owner || owner == this) {
    return std::nullopt;
  }
  // A child can still be registered after its target has gone, so it is refused before any command
  // is sent to it.
  if (owner->IsDetached()) {
    return Status(kTargetFrameDetached);
  }
  // Events handled while the operation runs can detach the child; the holder keeps it from being
  // destroyed until the operation returns.
  WebViewHolder holder(owner);
  return operation(owner);
}

// Context 0 stands for the default context of the view's own target and is used for the empty name
// and for the view's own id. Other frames need the tracker, so without one they are an error.
Status WebViewImpl::GetExecutionContextIdForFrame(const std::string& frame, int* context_id) {
  if (frame.empty() || frame == id_) {
    *context_id = 0;
    return Status(kOk);
  }
  if (!frame_tracker_) {
    return Status(kNoSuchExecutionContext, "frame does not have execution context");
  }
  return frame_tracker_->GetContextIdForFrame(frame, context_id);
}

// No limit of its own: the running command's deadline ends the wait.
Status WebViewImpl::EvaluateScript(const std::string& frame, const std::string& expression, bool await_promise,
                                   std::unique_ptr<ostrel::Value>* result) {
  return EvaluateScriptWithTimeout(frame, expression, ostrel::TimeDelta::Max(), await_promise, result);
}

// The function calls below go through here and so need no routing of their own. The context is
// looked up only after routing, because a child's contexts are known to the child's tracker.
Status WebViewImpl::EvaluateScriptWithTimeout(const std::string& frame, const std::string& expression,
                                              const ostrel::TimeDelta& timeout, bool await_promise,
                                              std::unique_ptr<ostrel::Value>* result) {
  if (auto routed = RunInChildFrameView(frame, [&](WebViewImpl* owner) {
        return owner->EvaluateScriptWithTimeout(frame, expression, timeout, await_promise, result);
      })) {
    return *routed;
  }
  int context_id = 0;
  Status status = GetExecutionContextIdForFrame(frame, &context_id);
  if (status.IsError()) {
    return status;
  }
  return EvaluateScriptAndGetValue(client_.get(), context_id, expression, timeout, await_promise, result);
}

// Wraps the function in the call-function script, evaluates it and unpacks the answer: {"status":
// 0, "value": [5]} yields [5], while status 10 becomes a stale element error. A promise from the
// script is awaited before its value is parsed.
Status WebViewImpl::CallFunctionWithTimeout(const std::string& frame, const std::string& function,
                                            const ostrel::ListValue& args, const ostrel::TimeDelta& timeout,
                                            std::unique_ptr<ostrel::Value>* result) {
  std::string expression;
  Status status = BuildCallFunctionExpression(function, args, w3c_, /*unwrapped_return=*/false, &expression);
  if (status.IsError()) {
    return status;
  }
  std::unique_ptr<ostrel::Value> answer;
  status = EvaluateScriptWithTimeout(frame, expression, timeout, /*await_promise=*/true, &answer);
  if (status.IsError()) {
    return status;
  }
  return ParseCallFunctionResult(*answer, result);
}

// Like EvaluateScript, bounded by the running command's deadline.
Status WebViewImpl::CallFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                                 std::unique_ptr<ostrel::Value>* result) {
  return CallFunctionWithTimeout(frame, function, args, ostrel::TimeDelta::Max(), result);
}

Status WebViewImpl::CallUserSyncScript(const std::string& frame, const std::string& script,
                                       const ostrel::ListValue& args, const ostrel::TimeDelta& timeout,
                                       std::unique_ptr<ostrel::Value>* result) {
  // The arguments go in as one nested list, not spread out: a script with arguments [2] gives
  // [script, [2]]. They are copied because the caller keeps its own list.
  ostrel::ListValue script_and_args;
  script_and_args.AppendString(script);
  script_and_args.Append(args.DeepCopy());
  return CallFunctionWithTimeout(frame, kExecuteScriptFunction, script_and_args, timeout, result);
}

Status WebViewImpl::CallAsyncFunction(const std::string& frame, const std::string& function,
                                      const ostrel::ListValue& args, const ostrel::TimeDelta& timeout,
                                      std::unique_ptr<ostrel::Value>* result) {
  return CallAsyncFunctionInternal(frame, function, args, /*is_user_supplied=*/false, timeout, result);
}

Status WebViewImpl::CallUserAsyncFunction(const std::string& frame, const std::string& function,
                                          const ostrel::ListValue& args, const ostrel::TimeDelta& timeout,
                                          std::unique_ptr<ostrel::Value>* result) {
  return CallAsyncFunctionInternal(frame, function, args, /*is_user_supplied=*/true, timeout, result);
}

// Works in two phases: one call starts the function in the page, then repeated polls ask for its
// outcome. The flag telling user functions from internal ones is passed to the script as its third
// argument.
Status WebViewImpl::CallAsyncFunctionInternal(const std::string& frame, const std::string& function,
                                              const ostrel::ListValue& args, bool is_user_supplied,
                                              const ostrel::TimeDelta& timeout,
                                              std::unique_ptr<ostrel::Value>* result) {
  ostrel::ListValue script_args;
  // The script expects a function body, so the function is wrapped in one: f becomes "return
  // (f).apply(null, arguments);". The parentheses make a function literal callable.
  script_args.AppendString("return (" + function + ").apply(null, arguments);");
  script_args.Append(args.DeepCopy());
  script_args.AppendBoolean(is_user_supplied);
  // Created before the start call, so time spent starting counts against the time left for
  // polling.
  const Timeout deadline(timeout);
  std::unique_ptr<ostrel::Value> started;
  Status status = CallFunctionWithTimeout(frame, kExecuteAsyncScript, script_args, timeout, &started);
  if (status.IsError()) {
    return status;
  }
  return WaitForAsyncResult(
      [&](std::unique_ptr<ostrel::Value>* answer) {
        // A poll has no limit of its own; the deadline is applied by WaitForAsyncResult around the
        // polls. Even a timeout of zero gets one poll.
        return CallFunction(frame, GetAsyncResultPollFunction(), ostrel::ListValue(), answer);
      },
      deadline, &ostrel::PlatformThread::Sleep, result);
}

// Routes by itself because it talks to client_ directly instead of going through
// EvaluateScriptWithTimeout. Node ids belong to one target, so the lookup and the DOM tracker must
// be those of the same view.
Status WebViewImpl::GetFrameByFunction(const std::string& frame, const std::string& function,
                                       const ostrel::ListValue& args, std::string* out_frame) {
  if (auto routed = RunInChildFrameView(
          frame, [&](WebViewImpl* owner) { return owner->GetFrameByFunction(frame, function, args, out_frame); })) {
    return *routed;
  }
  int context_id = 0;
  Status status = GetExecutionContextIdForFrame(frame, &context_id);
  if (status.IsError()) {
    return status;
  }
  bool found = false;
  int node_id = 0;
  status = GetNodeIdFromFunction(client_.get(), context_id, function, args, w3c_, &found, &node_id);
  if (status.IsError()) {
    return status;
  }
  // The function returned no node. A node that is not a frame owner also ends in kNoSuchFrame, but
  // with a message saying so.
  if (!found) {
    return Status(kNoSuchFrame);
  }
  if (!dom_tracker_) {
    return Status(kNoSuchFrame, "element is not a frame");
  }
  return dom_tracker_->GetFrameIdForNode(node_id, out_frame);
}

// Resolves the frame in this view alone, without handing over to a child, so it has to be called
// on the view that owns the frame. The node id is meaningful only when the status is kOk.
Status WebViewImpl::GetNodeIdByElement(const std::string& frame, const ostrel::DictionaryValue& element, int* node_id) {
  int context_id = 0;
  Status status = GetExecutionContextIdForFrame(frame, &context_id);
  if (status.IsError()) {
    return status;
  }
  ostrel::ListValue args;
  args.Append(element.DeepCopy());
  bool found = false;
  // The identity function returns its argument, so the call script's unpacking of the element
  // reference is what produces the node.
  status = GetNodeIdFromFunction(client_.get(), context_id, kIdentityFunction, args, w3c_, &found, node_id);
  if (status.IsError()) {
    return status;
  }
  if (!found) {
    return Status(kNoSuchElement, "no node ID for given element");
  }
  return Status(kOk);
}
