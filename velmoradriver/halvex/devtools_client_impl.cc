/*
 * Exchanges numbered JSON commands, their responses and events with a DevTools target over one
 * WebSocket, which a root client owns and its session clients share. A command that must be waited
 * for gets a record in responses_, and its sender pumps ProcessNextMessage until that record
 * changes state; the root parses what it reads, routes it by session id and hands it to the
 * client's listeners. Listeners may send commands themselves, so the pump nests, and the
 * undelivered listener queues are members so that an inner call can finish what an outer one
 * began. While a dialog is open, waiting commands fail at once, and restores are queued until the
 * page answers again. ConnectIfNecessary has to succeed before anything is sent.
 */
#include "velmoradriver/halvex/devtools_client_impl.h"

#include <string_view>
#include <utility>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/dialog_message_source.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/command_timeout.h"
#include "velmoradriver/net/sync_websocket.h"

namespace {

constexpr char kBrowserWideClientId[] = "browser";

// Keeps copies of built-ins that a page may replace; the injected scripts
// prefer these copies.
constexpr char kCacheBuiltinsScript[] =
    "(function () {"
    "window.vqc_ltWmekrubh31zsyHNxbpgu_Array = window.Array;"
    "window.vqc_ltWmekrubh31zsyHNxbpgu_Promise = window.Promise;"
    "window.vqc_ltWmekrubh31zsyHNxbpgu_Symbol = window.Symbol;"
    "}) ();";

// The wait for each message when neither the caller nor a running command
// gives a Timeout.
constexpr ostrel::TimeDelta kDefaultMessageWait = ostrel::TimeDelta::FromMinutes(10);
// How long a restore waits for the answers a closed dialog held back.
constexpr ostrel::TimeDelta kHeldBackAnswersWait = ostrel::TimeDelta::FromSeconds(5);
// HandleEventsUntil reads in slices so that it can test its condition.
constexpr ostrel::TimeDelta kEventLoopSlice = ostrel::TimeDelta::FromMilliseconds(500);

// The browser itself answers these while a dialog holds the page: the answer
// to the dialog, and the round trip that finds the commands it holds back.
bool IsAnsweredPastDialog(const std::string& method) {
  // SendCommandInternal exempts both from its dialog check. Without that, the round trip in
  // ProcessEvent would be refused by the very dialog it examines.
  return method == "Page.handleJavaScriptDialog" || method == "Inspector.enable";
}

// The duration is printed in seconds with three decimals, so the 10 minute default reads 600.000.
std::string TimedOutMessage(const Timeout& timeout) {
  return ostrel::StringPrintf("Timed out receiving message from renderer: %.3lf", timeout.GetDuration().InSecondsF());
}

// The JSON of a command, written around the caller's params rather than from
// a dictionary holding a copy of them; the keys keep the writer's order.
std::string CommandMessage(int id, const std::string& method, const ostrel::DictionaryValue& params,
                           const std::string& session_id) {
  // Method and session id go through the JSON writer too, so that quotes in them are escaped. Id
  // 7, method Page.enable, empty params and session S1 give
  // {"id":7,"method":"Page.enable","params":{},"sessionId":"S1"}.
  std::string params_json;
  ostrel::JsonWriter::Write(params, &params_json);
  std::string method_json;
  ostrel::JsonWriter::Write(ostrel::Value(method), &method_json);
  std::string session_id_json;
  if (!session_id.empty()) ostrel::JsonWriter::Write(ostrel::Value(session_id), &session_id_json);
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + method_json;
  // The 24 covers the fixed text still to come: 10 characters for the params key, 13 for the
  // sessionId key and 1 for the closing brace.
  message.reserve(message.size() + params_json.size() + session_id_json.size() + 24);
  message += ",\"params\":";
  message += params_json;
  if (!session_id.empty()) {
    message += ",\"sessionId\":";
    message += session_id_json;
  }
  message += '}';
  return message;
}

// Lowers the nesting depth on every way out of ProcessNextMessage.
class ScopedIncrement {
 public:
  // Keeps only the pointer, so the counter must outlive this object. ConnectIfNecessary and
  // RunPendingRestores read the depth to tell whether a message is being handled.
  explicit ScopedIncrement(int* count) : count_(count) { ++*count_; }
  ScopedIncrement(const ScopedIncrement&) = delete;
  ScopedIncrement& operator=(const ScopedIncrement&) = delete;
  ~ScopedIncrement() { --*count_; }

 private:
  int* count_;
};

}  // namespace

DevToolsEvent::DevToolsEvent() = default;
DevToolsEvent::~DevToolsEvent() = default;

DevToolsCommandResponse::DevToolsCommandResponse() = default;
DevToolsCommandResponse::~DevToolsCommandResponse() = default;

ResponseInfo::ResponseInfo(const std::string& method, const Timeout& command_timeout)
    : method(method), command_timeout(command_timeout) {}
ResponseInfo::~ResponseInfo() = default;

// The default closer reports success without closing anything, so a failed connect is simply tried
// once more.
DevToolsClientImpl::DevToolsClientImpl(const SyncWebSocketFactory& factory, const std::string& url,
                                       const std::string& id)
    : DevToolsClientImpl(factory, url, id, [] { return Status(kOk); }) {}

// The socket is created here but stays unconnected until ConnectIfNecessary.
DevToolsClientImpl::DevToolsClientImpl(const SyncWebSocketFactory& factory, const std::string& url,
                                       const std::string& id, const FrontendCloser& frontend_closer)
    : socket_(factory.Run()), url_(url), id_(id), frontend_closer_(frontend_closer) {
  socket_->SetId(id_);
}

// A session client has no socket of its own and uses its session id as its client id. It registers
// a raw pointer with the parent, which therefore must outlive it.
DevToolsClientImpl::DevToolsClientImpl(DevToolsClientImpl* parent, const std::string& session_id)
    : session_id_(session_id), parent_(parent), id_(session_id), frontend_closer_([] { return Status(kOk); }) {
  parent_->children_[session_id_] = this;
}

// Once unregistered, messages that still arrive for this session are dropped by HandleMessage
// instead of reaching a destroyed client.
DevToolsClientImpl::~DevToolsClientImpl() {
  if (parent_) parent_->children_.erase(session_id_);
}

void DevToolsClientImpl::SetDialogMessageSource(DialogMessageSource* source) { dialog_message_source_ = source; }

const std::string& DevToolsClientImpl::GetId() { return id_; }

bool DevToolsClientImpl::WasCrashed() { return crashed_; }

Status DevToolsClientImpl::ConnectIfNecessary() {
  // Set-up replaces the listener queues and clears responses_, which an outer call on the stack
  // may still be working through.
  if (nesting_depth_ > 0) return Status(kUnknownError, "cannot connect when nested");
  // A session client has no connection state to test, so each call repeats its set-up.
  if (parent_) return SetUpDevTools();
  if (socket_->IsConnected()) return Status(kOk);

  if (!socket_->Connect(url_)) {
    // A DevTools frontend attached to the target can stand in the way.
    Status status = frontend_closer_.Run();
    if (status.IsError()) return status;
    if (!socket_->Connect(url_)) return Status(kDisconnected, "unable to connect to renderer");
  }
  return SetUpDevTools();
}

Status DevToolsClientImpl::SetUpDevTools() {
  // Records and events of an earlier connection are dropped, since no answer to them can be
  // expected. The id counter keeps running, so new commands do not reuse old ids.
  pending_connect_listeners_ = listeners_;
  pending_event_listeners_.clear();
  responses_.clear();

  // The browser target has no page and service workers no window to keep
  // built-ins of.
  if (id_ != kBrowserWideClientId && !(owner_ && owner_->IsServiceWorker())) {
    // Registering the script covers only documents created later; the Runtime.evaluate below
    // covers the one already loaded. Neither send waits, so the two go out back to back.
    ostrel::DictionaryValue add_script_params;
    add_script_params.SetString("source", kCacheBuiltinsScript);
    Status status = SendCommandAndIgnoreResponse("Page.addScriptToEvaluateOnNewDocument", add_script_params);
    if (status.IsError()) return status;
    ostrel::DictionaryValue evaluate_params;
    evaluate_params.SetString("expression", kCacheBuiltinsScript);
    status = SendCommandAndIgnoreResponse("Runtime.evaluate", evaluate_params);
    if (status.IsError()) return status;
  }
  // Listener errors show now, not in an unrelated later call, and listeners
  // send their own set-up commands first.
  return NotifyConnectListeners();
}

Status DevToolsClientImpl::SendCommand(const std::string& method, const ostrel::DictionaryValue& params) {
  return SendCommandWithTimeout(method, params, nullptr);
}

Status DevToolsClientImpl::SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                                    int client_command_id) {
  // A negative id's response never reaches us (the socket drops it); one
  // numbered by us does and must be absorbed.
  ResponseHandling handling = client_command_id == 0 ? ResponseHandling::kAbsorb : ResponseHandling::kNone;
  return SendCommandInternal(method, params, nullptr, handling, client_command_id, nullptr);
}

Status DevToolsClientImpl::SendCommandWithTimeout(const std::string& method, const ostrel::DictionaryValue& params,
                                                  const Timeout* timeout) {
  return SendCommandInternal(method, params, nullptr, ResponseHandling::kWait, 0, timeout);
}

Status DevToolsClientImpl::SendAsyncCommand(const std::string& method, const ostrel::DictionaryValue& params) {
  return SendCommandInternal(method, params, nullptr, ResponseHandling::kAbsorb, 0, nullptr);
}

Status DevToolsClientImpl::SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                                   std::unique_ptr<ostrel::DictionaryValue>* result) {
  return SendCommandAndGetResultWithTimeout(method, params, nullptr, result);
}

Status DevToolsClientImpl::SendCommandAndGetResultWithTimeout(const std::string& method,
                                                              const ostrel::DictionaryValue& params,
                                                              const Timeout* timeout,
                                                              std::unique_ptr<ostrel::DictionaryValue>* result) {
  // A local takes the result so that the caller's pointer is written only on success and keeps its
  // old value on an error.
  std::unique_ptr<ostrel::DictionaryValue> intermediate_result;
  Status status = SendCommandInternal(method, params, &intermediate_result, ResponseHandling::kWait, 0, timeout);
  if (status.IsError()) return status;
  if (!intermediate_result) return Status(kUnknownError, "inspector response missing result");
  *result = std::move(intermediate_result);
  return Status(kOk);
}

Status DevToolsClientImpl::SendCommandAndIgnoreResponse(const std::string& method,
                                                        const ostrel::DictionaryValue& params) {
  // Unlike kAbsorb, kConsume leaves the record in kWaiting, so the result is stored and listeners
  // receive it. For an absorbed response OnCommandSuccess gets a null result.
  return SendCommandInternal(method, params, nullptr, ResponseHandling::kConsume, 0, nullptr);
}

// A listener added after set-up gets no OnConnected until set-up runs again, but it does see later
// events and responses, because the list is copied anew for each of them.
void DevToolsClientImpl::AddListener(DevToolsEventListener* listener) {
  CHECK(listener);
  listeners_.push_back(listener);
}

Status DevToolsClientImpl::HandleEventsUntil(const EventLoopCondition& condition, const Timeout& caller_timeout) {
  const Timeout& timeout = *BoundByCommand(&caller_timeout);
  SyncWebSocket* socket = GetRootClientImpl()->socket_.get();
  if (!socket->IsConnected()) return Status(kDisconnected, "not connected to DevTools");

  while (true) {
    // The condition is tested only when the socket has nothing pending, so messages already
    // received are handled before the wait can end. HandleReceivedEvents relies on this.
    if (!socket->HasPendingMessage()) {
      bool is_condition_met = false;
      Status status = condition.Run(&is_condition_met);
      if (status.IsError()) return status;
      if (is_condition_met) return Status(kOk);
    }

    Timeout slice(kEventLoopSlice, &timeout);
    // The -1 says that no particular response is awaited, and false keeps the expiry of a mere
    // slice out of the error log.
    Status status = ProcessNextMessage(-1, false, slice);
    if (status.code() == kTimeout) {
      // A slice that runs out is only a cue to test the condition again. With a 2 second timeout
      // and a silent socket, the condition is tested about every 500 ms, and the final error names
      // the 2 seconds, not the slice.
      if (!timeout.IsExpired()) continue;
      std::string message = TimedOutMessage(timeout);
      LOG(ERROR) << message;
      return Status(kTimeout, message);
    }
    if (status.IsError()) return status;
  }
}

Status DevToolsClientImpl::HandleReceivedEvents() {
  // The condition holds as soon as it is asked, which happens once the pending messages are used
  // up. The zero timeout leaves no time to wait for others.
  return HandleEventsUntil(
      [](bool* is_condition_met) {
        *is_condition_met = true;
        return Status(kOk);
      },
      Timeout(ostrel::TimeDelta()));
}

void DevToolsClientImpl::SetDetached() { detached_ = true; }

void DevToolsClientImpl::SetOwner(WebView* owner) { owner_ = owner; }

void DevToolsClientImpl::SetOwnerLock(OwnerLock lock) { owner_lock_ = std::move(lock); }

WebView* DevToolsClientImpl::GetOwner() const { return owner_; }

DevToolsClient* DevToolsClientImpl::GetRootClient() { return GetRootClientImpl(); }

bool DevToolsClientImpl::IsMainPage() const { return !parent_; }

// Looks only one level up, so the parent of a session client must itself be the client that owns
// the socket.
DevToolsClientImpl* DevToolsClientImpl::GetRootClientImpl() { return parent_ ? parent_ : this; }

// The handling decides what becomes of the response: kNone keeps no record, kAbsorb keeps one
// whose content is discarded, kConsume stores the content without waiting, and kWait stays here
// until the record leaves kWaiting.
Status DevToolsClientImpl::SendCommandInternal(const std::string& method, const ostrel::DictionaryValue& params,
                                               std::unique_ptr<ostrel::DictionaryValue>* result,
                                               ResponseHandling handling, int client_command_id,
                                               const Timeout* timeout) {
  DevToolsClientImpl* root = GetRootClientImpl();
  // The parent_ test comes first because a session client has no socket_ to ask.
  if (!parent_ && !socket_->IsConnected()) return Status(kDisconnected, "not connected to DevTools");

  if (handling == ResponseHandling::kWait && !IsAnsweredPastDialog(method)) {
    // Queued restores go out before this command, so that it meets the restored state. The
    // commands they send pass through here as well, which is why RunPendingRestores empties its
    // queue before running them.
    Status status = RunPendingRestores();
    if (status.IsError()) return status;
    // A page behind a dialog answers nothing: a caller that would wait learns
    // of the dialog at once. Sends nobody waits for go out, and take effect
    // once the dialog has closed.
    if (IsDialogOpen()) return UnexpectedAlertOpen();
  }

  // Each client counts for itself, so a root and a session may both have an id 5 in flight; the
  // session id of the response tells them apart. A client's own id leaves the counter alone.
  int command_id = client_command_id != 0 ? client_command_id : next_id_++;
  const std::string message = CommandMessage(command_id, method, params, session_id_);
  if (IsVerboseLogOn(1)) {
    VLOG(1) << "DevTools WebSocket Command: " << method << " (id=" << command_id << ") " << id_ << " "
            << FormatValueForDisplay(params);
  }

  // The record is added only after the send succeeds, so a failed send leaves nothing behind. No
  // message is read in between, so the response cannot arrive before its record exists.
  if (!root->socket_->Send(message)) return Status(kDisconnected, "unable to send message to renderer");
  if (handling == ResponseHandling::kNone) return Status(kOk);

  // Shared, because ProcessCommandResponse takes the record out of responses_ while the loop below
  // still reads its state.
  auto response_info = std::make_shared<ResponseInfo>(method, timeout ? *timeout : Timeout());
  if (handling == ResponseHandling::kAbsorb) response_info->state = ResponseState::kIgnored;
  responses_[command_id] = response_info;
  if (handling != ResponseHandling::kWait) return Status(kOk);

  const Timeout* wait = BoundByCommand(timeout);
  while (response_info->state == ResponseState::kWaiting) {
    // Without any Timeout the limit starts again with every message.
    Timeout default_timeout(kDefaultMessageWait);
    // One call handles at most one message, which may be an event or another command's response,
    // so the state is tested again after each.
    Status status = ProcessNextMessage(command_id, true, wait ? *wait : default_timeout);
    // After a timeout the record stays in responses_, so that a late response is still matched and
    // not reported as unexpected.
    if (status.IsError()) return status;
  }

  // ProcessEvent found that a dialog holds this response back. The command has been sent all the
  // same, so its record stays: the answer will be discarded when it comes, and until then
  // held_back makes restores wait for it.
  if (response_info->state == ResponseState::kBlocked) {
    response_info->state = ResponseState::kIgnored;
    response_info->held_back = true;
    return UnexpectedAlertOpen();
  }

  if (response_info->response.result) {
    if (result) *result = std::move(response_info->response.result);
    return Status(kOk);
  }
  // A null result here means that the browser reported an error, since ParseInspectorMessage
  // supplies an empty result when a response carries neither.
  return ParseInspectorError(response_info->response.error);
}

// Without a message source this is false, and an open dialog then shows only through commands that
// ProcessEvent marks as blocked.
bool DevToolsClientImpl::IsDialogOpen() {
  std::string message;
  return dialog_message_source_ && dialog_message_source_->GetDialogMessage(&message).IsOk();
}

// Records leave responses_ when their answers arrive, so false means that each held back answer
// has come or been forgotten.
bool DevToolsClientImpl::HasHeldBackCommands() const {
  for (const auto& [id, response_info] : responses_) {
    if (response_info->held_back) return true;
  }
  return false;
}

// Clears only the flags. The records must stay, or a late answer would count as an unexpected
// response.
void DevToolsClientImpl::ForgetHeldBackCommands() {
  for (auto& [id, response_info] : responses_) response_info->held_back = false;
}

// Runs the restore now or queues it behind the earlier ones. A queued restore reports kOk although
// it has not run; its error, if any, comes out of a later waiting command.
Status DevToolsClientImpl::RestoreWhenAnswering(Restore restore) {
  if (!IsDialogOpen() && !HasHeldBackCommands()) return std::move(restore).Run();
  pending_restores_.push_back(std::move(restore));
  return Status(kOk);
}

Status DevToolsClientImpl::RunPendingRestores() {
  // Commands sent while messages are handled leave this to the outer call.
  if (pending_restores_.empty() || nesting_depth_ > 0 || IsDialogOpen()) return Status(kOk);
  // The wait also ends if another dialog opens; the queue is then left as it is for a later
  // command to try again.
  Status status = HandleEventsUntil(
      [this](bool* is_condition_met) {
        *is_condition_met = IsDialogOpen() || !HasHeldBackCommands();
        return Status(kOk);
      },
      Timeout(kHeldBackAnswersWait));
  // An answer that never comes holds this restore, or a later one, up no
  // longer; it is dropped unread if it comes after all.
  if (status.code() == kTimeout) ForgetHeldBackCommands();
  if (status.IsError() && status.code() != kTimeout) return status;
  if (IsDialogOpen()) return Status(kOk);
  // The queue is emptied first because the restores send commands that come back to this method
  // and would otherwise run them again. The clear is needed since a moved-from list has no
  // guaranteed content.
  std::list<Restore> restores = std::move(pending_restores_);
  pending_restores_.clear();
  while (!restores.empty()) {
    status = std::move(restores.front()).Run();
    // Removed before its status is looked at, so a failed restore is not repeated. Of A, B and C
    // with B failing, only C goes back, ahead of anything queued meanwhile.
    restores.pop_front();
    // A dialog that opens again holds the restore's answer, not the restore.
    if (status.IsError() && status.code() != kUnexpectedAlertOpen) {
      // Those not run yet wait for the next command.
      pending_restores_.splice(pending_restores_.begin(), restores);
      return status;
    }
  }
  return Status(kOk);
}

// The bare code is returned when the source has no text to give, for instance because the dialog
// has closed since the command was found blocked.
Status DevToolsClientImpl::UnexpectedAlertOpen() {
  std::string message;
  if (dialog_message_source_ && dialog_message_source_->GetDialogMessage(&message).IsOk())
    return Status(kUnexpectedAlertOpen, "{Alert text : " + message + "}");
  return Status(kUnexpectedAlertOpen);
}

// Delivers what is left over, then reads at most one message. An expected_id other than -1 names
// the response the caller waits for, and kOk comes back without a read if that one is already
// settled.
Status DevToolsClientImpl::ProcessNextMessage(int expected_id, bool log_timeout, const Timeout& timeout) {
  ScopedIncrement nesting(&nesting_depth_);

  // What a nested call left undelivered goes out before anything newer.
  Status status = NotifyConnectListeners();
  if (status.IsError()) return status;
  status = NotifyEventListeners();
  if (status.IsError()) return status;
  status = NotifyCommandResponseListeners();
  if (status.IsError()) return status;

  // A nested call may have processed the response meanwhile.
  if (expected_id != -1) {
    // A missing record means the response was processed, and a state other than kWaiting that it
    // was settled or blocked. Reading on would wait for a message that may not come.
    auto it = responses_.find(expected_id);
    if (it == responses_.end() || it->second->state != ResponseState::kWaiting) return Status(kOk);
  }

  // Tested only after the check above, so a response already in hand still reaches its caller
  // although the target has since crashed or detached.
  if (crashed_) return Status(kTabCrashed);
  if (detached_) return Status(kTargetFrameDetached);
  // The parent gets -1 because ids are counted per client: this id could match an unrelated record
  // there.
  if (parent_) return parent_->ProcessNextMessage(-1, log_timeout, timeout);

  std::string message;
  switch (socket_->ReceiveMessage(&message, timeout)) {
    case SyncWebSocket::ReceiveStatus::kOk:
      return HandleMessage(message);
    case SyncWebSocket::ReceiveStatus::kTimeout: {
      std::string error = TimedOutMessage(timeout);
      if (log_timeout) LOG(ERROR) << error;
      return Status(kTimeout, error);
    }
    case SyncWebSocket::ReceiveStatus::kDisconnected:
      break;
  }
  std::string error = "Unable to receive message from renderer";
  LOG(ERROR) << error;
  return Status(kDisconnected, error);
}

Status DevToolsClientImpl::HandleMessage(const std::string& message) {
  std::string session_id;
  DevToolsMessageKind kind;
  DevToolsEvent event;
  auto response = std::make_unique<DevToolsCommandResponse>();
  if (!ParseInspectorMessage(message, &session_id, &kind, &event, response.get())) {
    LOG(ERROR) << "Bad inspector message: " << message;
    return Status(kUnknownError, "bad inspector message: " + message);
  }

  DevToolsClientImpl* client = this;
  if (session_id != session_id_) {
    auto it = children_.find(session_id);
    // A session that has gone, or that we never attached.
    if (it == children_.end()) return Status(kOk);
    client = it->second;
  }

  // Held until the handler returns, so what the lock refers to stays alive while listeners run,
  // even if one of them drops the last other reference.
  const std::shared_ptr<void> owner_guard = client->owner_lock_ ? client->owner_lock_.Run() : nullptr;
  if (kind == DevToolsMessageKind::kEvent) return client->ProcessEvent(event);
  return client->ProcessCommandResponse(std::move(response));
}

Status DevToolsClientImpl::ProcessEvent(const DevToolsEvent& event) {
  if (IsVerboseLogOn(1)) {
    VLOG(1) << "DevTools WebSocket Event: " << event.method << " " << id_ << " "
            << FormatValueForDisplay(*event.params);
  }

  // The event belongs to the caller, so pending_event_ is valid only during this call. The queue
  // must be empty before the pointer is reset, which NotifyEventListeners ensures on success and
  // on error alike.
  pending_event_listeners_ = listeners_;
  pending_event_ = &event;
  Status status = NotifyEventListeners();
  pending_event_ = nullptr;
  if (status.IsError()) return status;

  if (event.method == "Inspector.detached") return Status(kDisconnected, "received Inspector.detached event");
  if (event.method == "Inspector.targetCrashed") {
    // The flag stays set, so later reads on this client fail with kTabCrashed too.
    crashed_ = true;
    return Status(kTabCrashed);
  }
  // A dialog that a listener answered at once (the prompt of a navigation
  // the driver asked for) holds nothing back.
  if (event.method == "Page.javascriptDialogOpening" && (!dialog_message_source_ || IsDialogOpen())) {
    // The dialog may hold back the responses of commands already sent. The
    // browser answers in order, so whatever is still unanswered after one
    // round trip is blocked.
    int max_id = next_id_;
    ostrel::DictionaryValue params;
    params.SetString("purpose", "detect if alert blocked any cmds");
    // Responses that arrive ahead of this answer are handled inside the nested wait and lose their
    // records, so those left over are the blocked ones.
    Status round_trip = SendCommand("Inspector.enable", params);
    // max_id is the id the round trip itself took: with next_id_ at 9, Inspector.enable went out
    // as 9 and commands sent during the wait got 10 or more, which are not marked. The break
    // relies on responses_ being in id order. Marking happens even if the round trip failed, so
    // that outer waits end.
    for (auto& [id, response_info] : responses_) {
      if (id > max_id) break;
      if (response_info->state == ResponseState::kWaiting) response_info->state = ResponseState::kBlocked;
    }
    return round_trip;
  }
  return Status(kOk);
}

Status DevToolsClientImpl::ProcessCommandResponse(std::unique_ptr<DevToolsCommandResponse> response) {
  auto it = responses_.find(response->id);
  if (IsVerboseLogOn(1)) {
    std::string method = it != responses_.end() ? it->second->method : std::string();
    VLOG(1) << "DevTools WebSocket Response: " << method << " (id=" << response->id << ") " << id_ << " "
            << (response->result ? FormatValueForDisplay(*response->result) : response->error);
  }
  if (it == responses_.end()) return Status(kUnknownError, "unexpected command response");

  std::shared_ptr<ResponseInfo> response_info = it->second;
  // Removed before listeners run, so that a nested call already sees the command as answered. The
  // local pointer keeps the record alive.
  responses_.erase(it);
  // Noted now, because the move below empties response->result.
  bool has_result = response->result != nullptr;
  if (response_info->state != ResponseState::kIgnored) {
    response_info->state = ResponseState::kReceived;
    response_info->response.id = response->id;
    response_info->response.error = response->error;
    response_info->response.result = std::move(response->result);
  }

  // Listeners hear only of success; an error goes no further than the record, where a waiting
  // sender finds it.
  if (!has_result) return Status(kOk);
  pending_response_listeners_ = listeners_;
  pending_response_ = response_info;
  return NotifyCommandResponseListeners();
}

Status DevToolsClientImpl::NotifyConnectListeners() {
  while (!pending_connect_listeners_.empty()) {
    DevToolsEventListener* listener = pending_connect_listeners_.front();
    // Taken off before the call, so that a nested call goes on with the next listener instead of
    // calling this one again. After an error the rest stay queued for the next ProcessNextMessage.
    pending_connect_listeners_.pop_front();
    Status status = listener->OnConnected(this);
    if (status.IsError()) return status;
  }
  return Status(kOk);
}

// With listeners A and B, if A sends a waiting command while handling event 1, the nested call
// delivers event 1 to B before it reads event 2. The loop here then finds the queue empty.
Status DevToolsClientImpl::NotifyEventListeners() {
  while (!pending_event_listeners_.empty()) {
    DevToolsEventListener* listener = pending_event_listeners_.front();
    pending_event_listeners_.pop_front();
    Status status = listener->OnEvent(this, pending_event_->method, *pending_event_->params);
    if (status.IsError()) {
      pending_event_listeners_.clear();
      return status;
    }
  }
  return Status(kOk);
}

Status DevToolsClientImpl::NotifyCommandResponseListeners() {
  while (!pending_response_listeners_.empty()) {
    DevToolsEventListener* listener = pending_response_listeners_.front();
    pending_response_listeners_.pop_front();
    Status status = listener->OnCommandSuccess(
        this, pending_response_->method, pending_response_->response.result.get(), pending_response_->command_timeout);
    // The record stays while listeners remain, for the next delivery.
    if (status.IsError()) return status;
  }
  // Reached only with an empty queue, also when a nested call made the last deliveries.
  pending_response_.reset();
  return Status(kOk);
}

namespace {

// The dictionary under `key`, taken out of `dict`; null when there is none.
std::unique_ptr<ostrel::DictionaryValue> TakeDictionary(ostrel::DictionaryValue* dict, std::string_view key) {
  // Serves only to test the type: a value under the key that is not a dictionary counts as none
  // and stays in dict.
  ostrel::DictionaryValue* found = nullptr;
  if (!dict->GetDictionaryWithoutPathExpansion(key, &found)) return nullptr;
  std::unique_ptr<ostrel::Value> taken;
  dict->RemoveKey(key, &taken);
  return ostrel::DictionaryValue::From(std::move(taken));
}

}  // namespace

// The presence of an id decides the kind: with one it is a response, without one an event. False
// is returned for anything but a JSON dictionary, for an event without a method and for an id that
// is not an integer.
bool ParseInspectorMessage(const std::string& message, std::string* session_id, DevToolsMessageKind* kind,
                           DevToolsEvent* event, DevToolsCommandResponse* command_response) {
  // Parsed once; what the caller gets is moved out of the parsed message.
  std::unique_ptr<ostrel::DictionaryValue> message_dict =
      ostrel::DictionaryValue::From(ostrel::JsonReader::Read(message, ostrel::JSON_REPLACE_INVALID_CHARACTERS));
  if (!message_dict) return false;

  // Cleared first, so that a message without a session id cannot seem to belong to a session left
  // in the string.
  session_id->clear();
  message_dict->GetString("sessionId", session_id);

  const ostrel::Value* id_value = message_dict->FindKey("id");
  if (!id_value) {
    std::string method;
    if (!message_dict->GetString("method", &method)) return false;
    *kind = DevToolsMessageKind::kEvent;
    event->method = std::move(method);
    event->params = TakeDictionary(message_dict.get(), "params");
    // ProcessEvent and the listener calls dereference params without a test, so an event without
    // any gets an empty dictionary.
    if (!event->params) event->params = std::make_unique<ostrel::DictionaryValue>();
    return true;
  }

  std::optional<int> id = id_value->GetIfInt();
  if (!id) return false;
  *kind = DevToolsMessageKind::kCommandResponse;
  command_response->id = *id;
  const ostrel::DictionaryValue* error = nullptr;
  // A result wins if an error is present as well. Callers read a null result as failure, which is
  // why the last branch below fills in an empty one.
  if ((command_response->result = TakeDictionary(message_dict.get(), "result"))) return true;
  if (message_dict->GetDictionary("error", &error)) {
    ostrel::JsonWriter::Write(*error, &command_response->error);
  } else {
    // Some commands answer with neither.
    command_response->result = std::make_unique<ostrel::DictionaryValue>();
  }
  return true;
}

// Turns the browser's error into a status, trying known messages before the code. An unlisted
// message with code -32602 gives kInvalidArgument and that message; with another code, or none, it
// gives kUnknownError and the whole JSON.
Status ParseInspectorError(const std::string& error_json) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(error_json);
  const ostrel::DictionaryValue* error_dict = nullptr;
  if (!value || !value->GetAsDictionary(&error_dict))
    return Status(kUnknownError, "inspector error with no error message");

  std::string error_message;
  if (!error_dict->GetString("message", &error_message))
    return Status(kUnknownError, "unhandled inspector error: " + error_json);

  if (error_message == "Cannot find default execution context") return Status(kNoSuchWindow);
  // Callers that retry on a lost context read the browser's words.
  if (error_message == "Cannot find context with specified id" ||
      error_message == "Cannot find execution context with given executionContextId")
    return Status(kNoSuchWindow, error_message);
  if (error_message == "Cannot navigate to invalid URL") return Status(kInvalidArgument);
  if (error_message == "Permission can't be granted in current context.")
    return Status(kInvalidArgument, "feature cannot be used in insecure context");
  if (error_message == "Push Permission without userVisibleOnly:true isn't supported" ||
      error_message == "Permission can't be granted to opaque origins.")
    return Status(kInvalidArgument, error_message);

  constexpr int kInvalidParamsErrorCode = -32602;
  int error_code = 0;
  if (error_dict->GetInteger("code", &error_code) && error_code == kInvalidParamsErrorCode)
    return Status(kInvalidArgument, error_message);
  return Status(kUnknownError, "unhandled inspector error: " + error_json);
}
