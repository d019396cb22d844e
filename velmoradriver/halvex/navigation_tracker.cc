/*
 * Tells whether the page is still loading, from a state kept for each frame. Events and command
 * replies update the states as they come; IsPendingNavigation inspects the document only when the
 * current frame's state is unknown. current_state_ points at the current frame's entry in
 * frame_states_, or at spare_state_ when that frame is gone, which an empty current_frame_id_
 * marks. Events can be handled while a command waits for its reply, so the frame id and state are
 * checked again afterwards.
 */
#include "velmoradriver/halvex/navigation_tracker.h"

#include <memory>

#include "ostrel/base/json/values.h"
#include "ostrel/net/base/net_errors.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/timeout.h"

namespace {

constexpr char kNetErrorPrefix[] = "net::ERR_";
constexpr char kAboutBlank[] = "about:blank";
constexpr int kMaxUrlProbes = 3;

// Built on the first call and never freed, so it stays usable while other statics are destroyed.
// If a name is listed twice, the first code is kept.
const std::unordered_map<std::string, int>& NetErrorCodes() {
  static const auto* const codes = [] {
    auto* map = new std::unordered_map<std::string, int>();
    for (const ostrel::net::NetErrorInfo& error : ostrel::net::GetNetErrorList()) {
      map->emplace(error.name, error.code);
    }
    return map;
  }();
  return *codes;
}

// Connection-level failures (-100 to -199) fail a navigation; all others let
// the page show what the browser shows.
bool IsConnectionError(const std::string& error_text) {
  if (error_text.rfind(kNetErrorPrefix, 0) != 0) {
    return false;
  }
  // Cuts off the nine characters of the prefix: "net::ERR_CONNECTION_REFUSED" is looked up as
  // "CONNECTION_REFUSED". An unknown name does not count as a connection error.
  auto it = NetErrorCodes().find(error_text.substr(sizeof(kNetErrorPrefix) - 1));
  return it != NetErrorCodes().end() && it->second <= -100 && it->second >= -199;
}

bool IsTargetNavigating(const Status& status) {
  return status.code() == kUnknownError &&
         status.message().find("Inspected target navigated or closed") != std::string::npos;
}

ostrel::DictionaryValue ExpressionParams(const std::string& expression) {
  ostrel::DictionaryValue params;
  params.SetString("expression", expression);
  return params;
}

}  // namespace

// Passes on the three codes callers may need to tell apart and wraps the rest as kUnknownError. An
// Ok status ends up there too, which is how a successful command with an unusable reply becomes an
// error.
Status LoadingCheckFailure(const Status& status) {
  switch (status.code()) {
    case kUnexpectedAlertOpen:
    case kTimeout:
    case kNoSuchExecutionContext:
      return status;
    default:
      return Status(kUnknownError, "cannot determine loading status", status);
  }
}

// Initializers run in the order the members are declared in the class, so top_frame_id_ must come
// before the members built from it, and frame_states_ before current_state_.
NavigationTracker::NavigationTracker(DevToolsClient* client, WebView* web_view, JavaScriptDialogManager* dialog_manager,
                                     bool is_eager)
    : client_(client),
      web_view_(web_view),
      top_frame_id_(client->GetId()),
      current_frame_id_(top_frame_id_),
      dialog_manager_(dialog_manager),
      is_eager_(is_eager),
      frame_states_({{top_frame_id_, LoadingState::kUnknown}}),
      current_state_(&frame_states_[top_frame_id_]) {
  client->AddListener(this);
}

NavigationTracker::~NavigationTracker() = default;

Status NavigationTracker::IsPendingNavigation(const Timeout* timeout, bool* is_pending) {
  if (dialog_manager_->IsDialogOpen()) {
    // A dialog blocks the page's scripts; the dialog handling decides.
    *is_pending = false;
    return Status(kOk);
  }

  // Tells a hung or navigating renderer apart from one that can answer.
  std::unique_ptr<ostrel::DictionaryValue> result;
  Status status =
      client_->SendCommandAndGetResultWithTimeout("Runtime.evaluate", ExpressionParams("1"), timeout, &result);
  // The connection is gone or a dialog has just opened, so there is no load to wait for here.
  if (status.code() == kDisconnected || status.code() == kUnexpectedAlertOpen) {
    *is_pending = false;
    return Status(kOk);
  }
  if (IsTargetNavigating(status)) {
    *is_pending = true;
    return Status(kOk);
  }
  int value = 0;
  // The expression is the constant 1, so any other reply means the renderer did not really answer.
  if (status.IsError() || !result || !result->GetInteger("result.value", &value) || value != 1) {
    return LoadingCheckFailure(status);
  }
  // The frame may have been detached while the command waited, and a frame that is gone has
  // nothing to load.
  if (current_frame_id_.empty()) {
    *is_pending = false;
    return Status(kOk);
  }

  // After a timeout the stored state no longer counts: probing is skipped and the result below is
  // not pending.
  if (!timed_out_ && *current_state_ == LoadingState::kUnknown) {
    status =
        client_->SendCommandAndGetResultWithTimeout("DOM.getDocument", ostrel::DictionaryValue(), timeout, &result);
    std::string base_url;
    std::string document_url;
    if (status.IsError() || !result || !result->GetString("root.baseURL", &base_url) ||
        !result->GetString("root.documentURL", &document_url)) {
      return LoadingCheckFailure(status);
    }
    if (current_frame_id_.empty()) {
      *is_pending = false;
      return Status(kOk);
    }
    // A new document is being committed while the old blank one still shows.
    if (document_url != kAboutBlank && base_url == kAboutBlank) {
      *is_pending = true;
      *current_state_ = LoadingState::kLoading;
      return Status(kOk);
    }
    status = ProbeReadyState();
    if (status.code() == kNoSuchExecutionContext) {
      *current_state_ = LoadingState::kLoading;
    } else if (status.IsError()) {
      return LoadingCheckFailure(status);
    }
  }

  *is_pending = !current_frame_id_.empty() && !timed_out_ && *current_state_ == LoadingState::kLoading;
  return Status(kOk);
}

void NavigationTracker::SetTimedOut(bool timed_out) { timed_out_ = timed_out; }

// An empty id selects the top frame. An id with no entry is treated as a frame that is gone, so
// IsPendingNavigation reports nothing pending for it.
void NavigationTracker::SetFrame(const std::string& new_frame_id) {
  current_frame_id_ = new_frame_id.empty() ? top_frame_id_ : new_frame_id;
  auto it = frame_states_.find(current_frame_id_);
  if (it == frame_states_.end()) {
    ForgetCurrentFrame();
  } else {
    current_state_ = &it->second;
  }
}

bool NavigationTracker::IsNonBlocking() const { return false; }

Status NavigationTracker::OnConnected(DevToolsClient* /*client*/) {
  ResetTo(LoadingState::kUnknown);
  return client_->SendCommand("Page.enable", ostrel::DictionaryValue());
}

Status NavigationTracker::OnEvent(DevToolsClient* client, const std::string& method,
                                  const ostrel::DictionaryValue& params) {
  // Load events of child frame targets say nothing about the page itself.
  if (client->IsMainPage() &&
      (method == "Page.loadEventFired" || (is_eager_ && method == "Page.domContentEventFired"))) {
    // The event speaks for the top frame, whichever frame is selected; the probe then brings a
    // selected child frame up to date.
    frame_states_[top_frame_id_] = LoadingState::kNotLoading;
    return ProbeReadyState();
  }
  if (method == "Inspector.targetCrashed") {
    // A crashed page will send no more load events, so waiting must end.
    ResetTo(LoadingState::kNotLoading);
    return Status(kOk);
  }
  const bool is_frame_event = method == "Page.frameAttached" || method == "Page.frameDetached" ||
                              method == "Page.frameStartedLoading" || method == "Page.frameStoppedLoading";
  if (!is_frame_event) {
    return Status(kOk);
  }
  std::string frame_id;
  if (!params.GetStringWithoutPathExpansion("frameId", &frame_id)) {
    return Status(kUnknownError, "missing or invalid 'frameId'");
  }
  if (method == "Page.frameAttached") {
    // Unknown rather than loading, so a wait on this frame asks the document itself.
    frame_states_[frame_id] = LoadingState::kUnknown;
  } else if (method == "Page.frameDetached") {
    // Must come before the erase, which would otherwise leave current_state_ pointing at a
    // destroyed entry.
    if (frame_id == current_frame_id_) {
      ForgetCurrentFrame();
    }
    frame_states_.erase(frame_id);
  } else if (method == "Page.frameStartedLoading") {
    frame_states_[frame_id] = LoadingState::kLoading;
  } else {
    frame_states_[frame_id] = LoadingState::kNotLoading;
  }
  return Status(kOk);
}

// Decides after a navigation command whether a load is on its way. A connection error in the reply
// fails the command; otherwise document.URL is read to see whether the new document is there yet.
Status NavigationTracker::OnCommandSuccess(DevToolsClient* /*client*/, const std::string& method,
                                           const ostrel::DictionaryValue* result, const Timeout& command_timeout) {
  std::string error_text;
  if (method == "Page.navigate" && result && result->GetString("errorText", &error_text) &&
      IsConnectionError(error_text)) {
    return Status(kUnknownError, error_text);
  }
  if (current_frame_id_.empty() || (method != "Page.navigate" && method != "Page.navigateToHistoryEntry")) {
    return Status(kOk);
  }
  // If loading was already reported there is nothing to find out, and with the time used up no
  // further command can be waited for.
  if ((!timed_out_ && *current_state_ == LoadingState::kLoading) || command_timeout.IsExpired()) {
    return Status(kOk);
  }

  *current_state_ = LoadingState::kUnknown;
  // An empty URL means the new document has not been committed yet.
  std::unique_ptr<ostrel::DictionaryValue> url_result;
  Status status(kOk);
  // A target being replaced fails the evaluation, so that one error is tried again, three sends at
  // most. Any other outcome ends the loop, and a third such failure is reported below.
  for (int probe = 0; probe < kMaxUrlProbes; ++probe) {
    status = client_->SendCommandAndGetResultWithTimeout("Runtime.evaluate", ExpressionParams("document.URL"),
                                                         &command_timeout, &url_result);
    if (!IsTargetNavigating(status)) {
      break;
    }
  }
  std::string url;
  if (status.IsError() || !url_result || !url_result->GetString("result.value", &url)) {
    return LoadingCheckFailure(status);
  }
  // Only a state still unknown is changed, so an event that came during the probes wins. With a
  // non-empty URL it stays unknown and IsPendingNavigation inspects the document later.
  if (!current_frame_id_.empty() && !timed_out_ && *current_state_ == LoadingState::kUnknown && url.empty()) {
    *current_state_ = LoadingState::kLoading;
  }
  return Status(kOk);
}

// Sets the current frame's state from its document.readyState. A missing execution context counts
// as loading, since the new document has none yet.
Status NavigationTracker::ProbeReadyState() {
  if (current_frame_id_.empty()) {
    return Status(kOk);
  }
  std::unique_ptr<ostrel::Value> result;
  Status status = web_view_->EvaluateScript(current_frame_id_, "document.readyState", /*await_promise=*/false, &result);
  // Events handled during the evaluation may have settled the question.
  if (current_frame_id_.empty() || timed_out_ || *current_state_ == LoadingState::kNotLoading) {
    return Status(kOk);
  }
  if (status.code() == kNoSuchExecutionContext) {
    *current_state_ = LoadingState::kLoading;
    return Status(kOk);
  }
  if (status.IsError()) {
    return LoadingCheckFailure(status);
  }
  // A page may redefine document.readyState.
  const std::string* ready_state = result ? result->GetIfString() : nullptr;
  if (!ready_state) {
    return LoadingCheckFailure(Status(kUnknownError, "document.readyState is not a string"));
  }
  // "interactive" counts as loaded only when is_eager_ is set; "loading" never does.
  const bool loaded = *ready_state == "complete" || (is_eager_ && *ready_state == "interactive");
  *current_state_ = loaded ? LoadingState::kNotLoading : LoadingState::kLoading;
  return Status(kOk);
}

// Points current_state_ away from the map before clearing it, then selects the top frame again as
// the only entry.
void NavigationTracker::ResetTo(LoadingState state) {
  ForgetCurrentFrame();
  frame_states_.clear();
  current_frame_id_ = top_frame_id_;
  current_state_ = &(frame_states_[top_frame_id_] = state);
}

// Writes through current_state_ now land in spare_state_ and affect no frame. Its value means
// nothing, so readers test current_frame_id_ first.
void NavigationTracker::ForgetCurrentFrame() {
  current_frame_id_.clear();
  current_state_ = &spare_state_;
}
