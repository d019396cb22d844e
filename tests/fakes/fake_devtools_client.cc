/*
 * Stands in for a DevTools connection without any socket or waiting. The command methods that
 * return a Status all end in Answer, which records the command, picks a response and delivers that
 * response's events to the listeners before returning. Events from QueueEvent wait in a separate
 * queue until HandleEventsUntil or HandleReceivedEvents takes them out. Everything runs on the
 * caller's thread, with no locking, and an error from a listener stops the delivery and becomes
 * the result of the call.
 */
#include "tests/fakes/fake_devtools_client.h"

#include <utility>

#include "velmoradriver/halvex/devtools_event_listener.h"

namespace {

// Copies the values deeply, so that one stored default can be handed out again and again without
// being used up.
FakeDevToolsResponse CopyResponse(const FakeDevToolsResponse& response) {
  FakeDevToolsResponse copy;
  copy.status = response.status;
  copy.result = std::move(*response.result.DeepCopy());
  for (const FakeDevToolsEvent& event : response.events_while_waiting) {
    copy.events_while_waiting.push_back({event.method, std::move(*event.params.DeepCopy())});
  }
  return copy;
}

}  // namespace

FakeDevToolsClient::FakeDevToolsClient(const std::string& id) : id_(id) {}

FakeDevToolsClient::~FakeDevToolsClient() = default;

void FakeDevToolsClient::AddResponse(const std::string& method, FakeDevToolsResponse response) {
  // Responses to a method queue up in the order added, and each command takes one.
  responses_[method].push_back(std::move(response));
}

void FakeDevToolsClient::AddResponse(const std::string& method, const Status& status) {
  FakeDevToolsResponse response;
  response.status = status;
  AddResponse(method, std::move(response));
}

void FakeDevToolsClient::SetDefaultResponse(const std::string& method, const FakeDevToolsResponse& response) {
  default_responses_[method] = CopyResponse(response);
}

// The size is read again on each turn, so a listener added during the delivery gets this event
// too. The first error ends the loop, and the listeners after it do not see the event.
Status FakeDevToolsClient::DeliverEvent(const std::string& method, const ostrel::DictionaryValue& params) {
  // A listener may add another while it handles the event; index, not iterate.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    Status status = listeners_[i]->OnEvent(this, method, params);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

Status FakeDevToolsClient::Connect() {
  // Set before the listeners are told, so that one calling ConnectIfNecessary from OnConnected
  // does not start a second round. It stays set even when a listener fails.
  is_connected_ = true;
  for (size_t i = 0; i < listeners_.size(); ++i) {
    Status status = listeners_[i]->OnConnected(this);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

void FakeDevToolsClient::QueueEvent(const std::string& method, const ostrel::DictionaryValue& params) {
  queued_events_.push_back({method, std::move(*params.DeepCopy())});
}

std::vector<std::string> FakeDevToolsClient::SentMethods() const {
  std::vector<std::string> methods;
  for (const SentCommand& command : sent_commands_) {
    methods.push_back(command.method);
  }
  return methods;
}

const std::string& FakeDevToolsClient::GetId() { return id_; }

bool FakeDevToolsClient::WasCrashed() { return false; }

Status FakeDevToolsClient::ConnectIfNecessary() { return is_connected_ ? Status(kOk) : Connect(); }

Status FakeDevToolsClient::SetUpDevTools() { return Status(kOk); }

Status FakeDevToolsClient::SendCommand(const std::string& method, const ostrel::DictionaryValue& params) {
  return Answer(method, params, nullptr);
}

Status FakeDevToolsClient::SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                                    int /*client_command_id*/) {
  return Answer(method, params, nullptr);
}

Status FakeDevToolsClient::SendCommandWithTimeout(const std::string& method, const ostrel::DictionaryValue& params,
                                                  const Timeout* /*timeout*/) {
  return Answer(method, params, nullptr);
}

Status FakeDevToolsClient::SendAsyncCommand(const std::string& method, const ostrel::DictionaryValue& params) {
  // Answered like the others, before returning: the events of the response have reached the
  // listeners by then.
  return Answer(method, params, nullptr);
}

Status FakeDevToolsClient::SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                                   std::unique_ptr<ostrel::DictionaryValue>* result) {
  return Answer(method, params, result);
}

Status FakeDevToolsClient::SendCommandAndGetResultWithTimeout(const std::string& method,
                                                              const ostrel::DictionaryValue& params,
                                                              const Timeout* /*timeout*/,
                                                              std::unique_ptr<ostrel::DictionaryValue>* result) {
  return Answer(method, params, result);
}

Status FakeDevToolsClient::SendCommandAndIgnoreResponse(const std::string& method,
                                                        const ostrel::DictionaryValue& params) {
  return Answer(method, params, nullptr);
}

void FakeDevToolsClient::AddListener(DevToolsEventListener* listener) { listeners_.push_back(listener); }

// The condition is checked before each event. If it is met from the start, nothing is taken from
// the queue; with two events queued and the condition met by the first, the second stays queued.
Status FakeDevToolsClient::HandleEventsUntil(const EventLoopCondition& condition, const Timeout& /*timeout*/) {
  while (true) {
    bool is_condition_met = false;
    Status status = condition.Run(&is_condition_met);
    if (status.IsError() || is_condition_met) {
      return status;
    }
    if (queued_events_.empty()) {
      // No further event can arrive while this loop runs, so an empty queue gives the timeout at
      // once, whatever the timeout passed in.
      return Status(kTimeout);
    }
    // Taken out before delivery, so that a listener which queues or handles events itself does not
    // meet this one again.
    FakeDevToolsEvent event = std::move(queued_events_.front());
    queued_events_.pop_front();
    status = DeliverEvent(event.method, event.params);
    if (status.IsError()) {
      return status;
    }
  }
}

// Events that listeners queue during the loop are delivered in the same call. After an error, the
// remaining ones stay queued.
Status FakeDevToolsClient::HandleReceivedEvents() {
  while (!queued_events_.empty()) {
    FakeDevToolsEvent event = std::move(queued_events_.front());
    queued_events_.pop_front();
    Status status = DeliverEvent(event.method, event.params);
    if (status.IsError()) {
      return status;
    }
  }
  return Status(kOk);
}

void FakeDevToolsClient::SetDetached() { is_detached_ = true; }

void FakeDevToolsClient::SetOwner(WebView* owner) { owner_ = owner; }

WebView* FakeDevToolsClient::GetOwner() const { return owner_; }

DevToolsClient* FakeDevToolsClient::GetRootClient() { return this; }

bool FakeDevToolsClient::IsMainPage() const { return is_main_page_; }

Status FakeDevToolsClient::Answer(const std::string& method, const ostrel::DictionaryValue& params,
                                  std::unique_ptr<ostrel::DictionaryValue>* result) {
  // Recorded first, so that commands answered with an error also appear in SentMethods.
  sent_commands_.push_back({method, params.DeepCopy()});
  FakeDevToolsResponse response;
  auto scripted = responses_.find(method);
  auto by_default = default_responses_.find(method);
  // Queued responses come before the default. With one queued and a default set, the first command
  // gets the queued one and later commands the default; with neither, a default-constructed
  // response is used.
  if (scripted != responses_.end() && !scripted->second.empty()) {
    response = std::move(scripted->second.front());
    // Removed before the events go out, so a listener that sends the same method again gets the
    // next response.
    scripted->second.pop_front();
  } else if (by_default != default_responses_.end()) {
    response = CopyResponse(by_default->second);
  }
  for (const FakeDevToolsEvent& event : response.events_while_waiting) {
    // A listener's error replaces the scripted status and leaves `result` untouched.
    Status status = DeliverEvent(event.method, event.params);
    if (status.IsError()) {
      return status;
    }
  }
  // `result` is null for callers that want only the status. On an error status the caller's
  // pointer keeps its old value.
  if (response.status.IsOk() && result) {
    *result = response.result.DeepCopy();
  }
  return response.status;
}
