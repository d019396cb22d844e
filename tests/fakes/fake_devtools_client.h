#ifndef TESTS_FAKES_FAKE_DEVTOOLS_CLIENT_H_
#define TESTS_FAKES_FAKE_DEVTOOLS_CLIENT_H_

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/status.h"

// An event the fake delivers to its listeners.
struct FakeDevToolsEvent {
  std::string method;
  ostrel::DictionaryValue params;
};

// How the fake answers one command.
struct FakeDevToolsResponse {
  Status status = Status(kOk);
  ostrel::DictionaryValue result;
  // Delivered to the listeners while the command waits, before the answer,
  // as a browser may stream events in the middle of a command.
  std::vector<FakeDevToolsEvent> events_while_waiting;
};

// A DevToolsClient without a browser: it records every command with its
// params, answers each method from a script (then from its default, else ok
// with an empty result), and lets tests deliver events to the listeners.
class FakeDevToolsClient : public DevToolsClient {
 public:
  struct SentCommand {
    std::string method;
    std::unique_ptr<ostrel::DictionaryValue> params;
  };

  explicit FakeDevToolsClient(const std::string& id = "fake-devtools-client");
  FakeDevToolsClient(const FakeDevToolsClient&) = delete;
  FakeDevToolsClient& operator=(const FakeDevToolsClient&) = delete;
  ~FakeDevToolsClient() override;

  // Queues the answer to the next unanswered command of `method`.
  void AddResponse(const std::string& method, FakeDevToolsResponse response);
  void AddResponse(const std::string& method, const Status& status);
  // How `method` is answered once its queued answers run out.
  void SetDefaultResponse(const std::string& method, const FakeDevToolsResponse& response);

  // Delivers an event to the listeners in order, as the real client does: the
  // first error stops delivery and is returned.
  Status DeliverEvent(const std::string& method, const ostrel::DictionaryValue& params);
  // Tells every listener of a (re)connection; the first error is returned.
  Status Connect();
  // Holds an event back until the next HandleReceivedEvents or
  // HandleEventsUntil.
  void QueueEvent(const std::string& method, const ostrel::DictionaryValue& params);

  const std::vector<SentCommand>& sent_commands() const { return sent_commands_; }
  // The methods of the sent commands, in order.
  std::vector<std::string> SentMethods() const;
  void ClearSentCommands() { sent_commands_.clear(); }
  const std::vector<DevToolsEventListener*>& listeners() const { return listeners_; }
  bool is_connected() const { return is_connected_; }
  bool is_detached() const { return is_detached_; }
  void set_is_main_page(bool is_main_page) { is_main_page_ = is_main_page; }

  // DevToolsClient:
  const std::string& GetId() override;
  bool WasCrashed() override;
  // Connects, telling the listeners, the first time only.
  Status ConnectIfNecessary() override;
  Status SetUpDevTools() override;
  Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) override;
  Status SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                  int client_command_id) override;
  Status SendCommandWithTimeout(const std::string& method, const ostrel::DictionaryValue& params,
                                const Timeout* timeout) override;
  Status SendAsyncCommand(const std::string& method, const ostrel::DictionaryValue& params) override;
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::DictionaryValue>* result) override;
  Status SendCommandAndGetResultWithTimeout(const std::string& method, const ostrel::DictionaryValue& params,
                                            const Timeout* timeout,
                                            std::unique_ptr<ostrel::DictionaryValue>* result) override;
  Status SendCommandAndIgnoreResponse(const std::string& method, const ostrel::DictionaryValue& params) override;
  void AddListener(DevToolsEventListener* listener) override;
  // Delivers the queued events, checking `condition` before and after each;
  // kTimeout when they run out before it is met.
  Status HandleEventsUntil(const EventLoopCondition& condition, const Timeout& timeout) override;
  Status HandleReceivedEvents() override;
  void SetDetached() override;
  void SetOwner(WebView* owner) override;
  WebView* GetOwner() const override;
  DevToolsClient* GetRootClient() override;
  bool IsMainPage() const override;

 private:
  // Records the command and answers it from the script.
  Status Answer(const std::string& method, const ostrel::DictionaryValue& params,
                std::unique_ptr<ostrel::DictionaryValue>* result);

  const std::string id_;
  std::vector<DevToolsEventListener*> listeners_;
  std::vector<SentCommand> sent_commands_;
  std::map<std::string, std::deque<FakeDevToolsResponse>> responses_;
  std::map<std::string, FakeDevToolsResponse> default_responses_;
  std::deque<FakeDevToolsEvent> queued_events_;
  bool is_connected_ = false;
  bool is_detached_ = false;
  bool is_main_page_ = true;
  WebView* owner_ = nullptr;
};

#endif  // TESTS_FAKES_FAKE_DEVTOOLS_CLIENT_H_
