/*
 * Follows the frames of one page through its DevTools events and answers which context or web view
 * belongs to a frame. Frames that run in the page itself are found through the context map, while
 * an iframe with its own target gets a child WebViewImpl, which this tracker owns. A child can
 * have a tracker of its own, so lookups descend through a tree of views. Connecting resets all
 * three collections and turns on the events that refill them.
 */
#include "velmoradriver/halvex/frame_tracker.h"

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/web_view_holder.h"
#include "velmoradriver/halvex/web_view_impl.h"

FrameTracker::FrameTracker(DevToolsClient* client, WebViewImpl* web_view) : web_view_(web_view) {
  client->AddListener(this);
}

FrameTracker::~FrameTracker() = default;

Status FrameTracker::GetContextIdForFrame(const std::string& frame_id, int* context_id) {
  auto it = frame_to_context_map_.find(frame_id);
  if (it == frame_to_context_map_.end()) {
    return Status(kNoSuchExecutionContext, "frame does not have execution context");
  }
  *context_id = it->second;
  return Status(kOk);
}

// Looks in three places, nearest first: a frame with a context here belongs to this page's view, a
// frame with its own target to that child, and the rest is left to the children's trackers. A
// frame known only as attached yields null, although IsKnownFrame accepts it.
WebView* FrameTracker::GetTargetForFrame(const std::string& frame_id) {
  if (frame_to_context_map_.count(frame_id)) {
    return web_view_;
  }
  auto it = frame_to_target_map_.find(frame_id);
  if (it != frame_to_target_map_.end()) {
    return it->second.web_view.get();
  }
  for (auto& [target_id, child] : frame_to_target_map_) {
    // A view may have no tracker; its branch is then skipped.
    FrameTracker* child_tracker = child.web_view->GetFrameTracker();
    WebView* target = child_tracker ? child_tracker->GetTargetForFrame(frame_id) : nullptr;
    if (target) {
      return target;
    }
  }
  return nullptr;
}

// Searches in the same recursive way, but an attached frame counts even before it has a context or
// a target.
bool FrameTracker::IsKnownFrame(const std::string& frame_id) const {
  if (attached_frames_.count(frame_id) || frame_to_context_map_.count(frame_id) ||
      frame_to_target_map_.count(frame_id)) {
    return true;
  }
  for (const auto& [target_id, child] : frame_to_target_map_) {
    const FrameTracker* child_tracker = child.web_view->GetFrameTracker();
    if (child_tracker && child_tracker->IsKnownFrame(frame_id)) {
      return true;
    }
  }
  return false;
}

// Erases without asking whether the view is locked, so no call may still be running in it.
void FrameTracker::DeleteTargetForFrame(const std::string& frame_id) { frame_to_target_map_.erase(frame_id); }

Status FrameTracker::OnConnected(DevToolsClient* client) {
  // Must come before the commands below: enabling Runtime makes the browser report the contexts
  // that already exist, and clearing later would lose them.
  frame_to_context_map_.clear();
  frame_to_target_map_.clear();
  attached_frames_.clear();

  ostrel::DictionaryValue auto_attach;
  auto_attach.SetBoolean("autoAttach", true);
  // Flattened: frame targets share the page's socket under session ids.
  auto_attach.SetBoolean("flatten", true);
  // New targets run at once, so nothing here has to resume them.
  auto_attach.SetBoolean("waitForDebuggerOnStart", false);
  Status status = client->SendCommand("Target.setAutoAttach", auto_attach);
  if (status.IsError()) {
    return status;
  }
  status = client->SendCommand("Runtime.enable", ostrel::DictionaryValue());
  if (status.IsError()) {
    return status;
  }
  return client->SendCommand("Page.enable", ostrel::DictionaryValue());
}

Status FrameTracker::OnEvent(DevToolsClient* /*client*/, const std::string& method,
                             const ostrel::DictionaryValue& params) {
  if (method == "Runtime.executionContextCreated") {
    return OnExecutionContextCreated(method, params);
  }
  if (method == "Runtime.executionContextDestroyed") {
    return OnExecutionContextDestroyed(method, params);
  }
  if (method == "Runtime.executionContextsCleared") {
    // Child targets stay, as they have contexts of their own.
    frame_to_context_map_.clear();
  } else if (method == "Page.frameAttached" || method == "Page.frameDetached") {
    std::string frame_id;
    if (!params.GetStringWithoutPathExpansion("frameId", &frame_id)) {
      return Status(kUnknownError, "missing frameId in " + method + " event");
    }
    if (method == "Page.frameAttached") {
      attached_frames_.insert(frame_id);
    } else {
      // Drops only the attached mark; contexts and child targets go through their own events.
      attached_frames_.erase(frame_id);
    }
  } else if (method == "Page.frameNavigated") {
    // A new main document takes every context with it, child frames' too.
    if (!params.FindPath("frame.parentId")) {
      frame_to_context_map_.clear();
    }
  } else if (method == "Target.attachedToTarget") {
    return OnAttachedToTarget(params);
  } else if (method == "Target.detachedFromTarget") {
    OnDetachedFromTarget(params);
  }
  return Status(kOk);
}

Status FrameTracker::OnExecutionContextCreated(const std::string& method, const ostrel::DictionaryValue& params) {
  const ostrel::DictionaryValue* context = nullptr;
  if (!params.GetDictionaryWithoutPathExpansion("context", &context)) {
    return Status(kUnknownError, method + " missing dict 'context'");
  }
  int context_id = 0;
  if (!context->GetIntegerWithoutPathExpansion("id", &context_id)) {
    std::string json;
    ostrel::JsonWriter::Write(*context, &json);
    return Status(kUnknownError, method + " has invalid 'context': " + json);
  }
  const ostrel::Value* aux_data_value = context->FindKey("auxData");
  // A context without "auxData" is not tied to a frame here and is no error. Once "auxData" is
  // present, its fields are required.
  if (!aux_data_value) {
    return Status(kOk);
  }
  const ostrel::DictionaryValue* aux_data = aux_data_value->GetIfDict();
  if (!aux_data) {
    return Status(kUnknownError, method + " has invalid 'auxData' value");
  }
  bool is_default = false;
  if (!aux_data->GetBooleanWithoutPathExpansion("isDefault", &is_default)) {
    return Status(kUnknownError, method + " has invalid 'isDefault' value");
  }
  std::string frame_id;
  if (!aux_data->GetStringWithoutPathExpansion("frameId", &frame_id)) {
    return Status(kUnknownError, method + " has invalid 'frameId' value");
  }
  // Other contexts of the same frame, such as isolated worlds, must not replace the default one.
  // With f1 at 3, a non-default context 7 changes nothing, while a new default context 9 replaces
  // 3.
  if (is_default && !frame_id.empty()) {
    frame_to_context_map_[frame_id] = context_id;
  }
  return Status(kOk);
}

Status FrameTracker::OnExecutionContextDestroyed(const std::string& method, const ostrel::DictionaryValue& params) {
  int context_id = 0;
  if (!params.GetIntegerWithoutPathExpansion("executionContextId", &context_id)) {
    return Status(kUnknownError, method + " missing 'executionContextId'");
  }
  // The map is keyed by frame, so the id has to be searched for. Finding none is normal: if f1 has
  // already moved from context 3 to 9, the late end of 3 leaves 9 in place.
  for (auto it = frame_to_context_map_.begin(); it != frame_to_context_map_.end(); ++it) {
    if (it->second == context_id) {
      frame_to_context_map_.erase(it);
      break;
    }
  }
  return Status(kOk);
}

Status FrameTracker::OnAttachedToTarget(const ostrel::DictionaryValue& params) {
  std::string type;
  // GetString follows the dots into the nested "targetInfo", unlike the lookups without path
  // expansion, which take the key literally.
  if (!params.GetString("targetInfo.type", &type)) {
    return Status(kUnknownError, "missing target type in Target.attachedToTarget event");
  }
  // Workers and other targets get no view, and their ids are not even checked.
  if (type != "iframe") {
    return Status(kOk);
  }
  std::string target_id;
  if (!params.GetString("targetInfo.targetId", &target_id)) {
    return Status(kUnknownError, "missing target ID in Target.attachedToTarget event");
  }
  std::string session_id;
  if (!params.GetStringWithoutPathExpansion("sessionId", &session_id)) {
    return Status(kUnknownError, "missing session ID in Target.attachedToTarget event");
  }
  // A repeated attach keeps the existing view and its first session id; replacing it would destroy
  // a view that may be in use.
  if (frame_to_target_map_.count(target_id)) {
    return Status(kOk);
  }

  std::unique_ptr<WebViewImpl> child = WebViewImpl::CreateChild(web_view_, session_id, target_id);
  // Taken before the move below empties child.
  WebViewImpl* child_view = child.get();
  // The set-up below handles messages; a detach among them must not destroy
  // the view under our feet.
  WebViewHolder holder(child_view);
  // Stored before the set-up, so that a detach arriving during it finds the entry.
  frame_to_target_map_[target_id] = ChildTarget{session_id, std::move(child)};
  // A child that cannot be set up stays; its later commands report why.
  child_view->SetUpDevTools();
  return Status(kOk);
}

void FrameTracker::OnDetachedFromTarget(const ostrel::DictionaryValue& params) {
  std::string target_id;
  // end() stands for "not found" throughout, so an event with neither id, or with an unknown one,
  // is ignored.
  TargetMap::iterator it = frame_to_target_map_.end();
  if (params.GetStringWithoutPathExpansion("targetId", &target_id)) {
    // When "targetId" is present it decides alone; an unknown one does not fall back to the
    // session id.
    it = frame_to_target_map_.find(target_id);
  } else {
    // Current browsers may leave out the deprecated "targetId".
    std::string session_id;
    if (params.GetStringWithoutPathExpansion("sessionId", &session_id)) {
      it = FindTargetBySessionId(session_id);
    }
  }
  if (it == frame_to_target_map_.end()) {
    return;
  }
  if (it->second.web_view->IsLocked()) {
    // The outermost holder deletes it when the running call is over.
    it->second.web_view->SetDetached();
  } else {
    frame_to_target_map_.erase(it);
  }
}

// Searches one by one because the map is keyed by target id, with the session id kept in the
// value.
FrameTracker::TargetMap::iterator FrameTracker::FindTargetBySessionId(const std::string& session_id) {
  for (auto it = frame_to_target_map_.begin(); it != frame_to_target_map_.end(); ++it) {
    if (it->second.session_id == session_id) {
      return it;
    }
  }
  return frame_to_target_map_.end();
}
