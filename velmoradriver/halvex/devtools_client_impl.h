#ifndef VELMORADRIVER_HALVEX_DEVTOOLS_CLIENT_IMPL_H_
#define VELMORADRIVER_HALVEX_DEVTOOLS_CLIENT_IMPL_H_

#include <list>
#include <map>
#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "ostrel/url/url.h"
#include "velmoradriver/halvex/devtools_client.h"
#include "velmoradriver/net/sync_websocket_factory.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/status.h"

class DialogMessageSource;
class SyncWebSocket;

enum class DevToolsMessageKind {
  kEvent = 0,
  kCommandResponse,
};

struct DevToolsEvent {
  DevToolsEvent();
  ~DevToolsEvent();
  std::string method;
  std::unique_ptr<ostrel::DictionaryValue> params;
};

struct DevToolsCommandResponse {
  DevToolsCommandResponse();
  ~DevToolsCommandResponse();
  int id = 0;
  // The compact JSON of the response's "error" object; empty when none.
  std::string error;
  std::unique_ptr<ostrel::DictionaryValue> result;
};

enum class ResponseState {
  // The command waits for its response.
  kWaiting = 0,
  // A dialog opened while the command waited; its response may never come.
  kBlocked,
  // Nobody waits for the response any more; it is absorbed when it comes.
  kIgnored,
  kReceived,
};

// An outstanding command, shared by the client's map and by its waiter.
struct ResponseInfo {
  ResponseInfo(const std::string& method, const Timeout& command_timeout);
  ~ResponseInfo();

  ResponseState state = ResponseState::kWaiting;
  std::string method;
  DevToolsCommandResponse response;
  Timeout command_timeout;
  // A dialog held back the response its caller waited for; it may still come.
  bool held_back = false;
};

class DevToolsClientImpl : public DevToolsClient {
 public:
  using FrontendCloser = ostrel::RepeatingCallback<Status()>;

  // A root client on its own socket; unconnected until ConnectIfNecessary.
  DevToolsClientImpl(const SyncWebSocketFactory& factory, const std::string& url, const std::string& id);
  DevToolsClientImpl(const SyncWebSocketFactory& factory, const std::string& url, const std::string& id,
                     const FrontendCloser& frontend_closer);
  // A child session on `parent`'s socket, which must be a root client.
  DevToolsClientImpl(DevToolsClientImpl* parent, const std::string& session_id);
  DevToolsClientImpl(const DevToolsClientImpl&) = delete;
  DevToolsClientImpl& operator=(const DevToolsClientImpl&) = delete;
  ~DevToolsClientImpl() override;

  // Tells whether the page has a dialog open and what it says. While one is
  // open, a command whose answer would be awaited is refused unsent; a command
  // the dialog held back fails with its text. Null (the default): no refusal,
  // and no text in the error. Not owned.
  void SetDialogMessageSource(DialogMessageSource* source);

  // Taken while one of this client's messages is dispatched and released
  // after it, so that re-entrant handling cannot destroy the owning view
  // meanwhile. The view layer supplies it; this layer knows no views.
  using OwnerLock = ostrel::RepeatingCallback<std::shared_ptr<void>()>;
  void SetOwnerLock(OwnerLock lock);

  // Runs `restore` now when the page can answer. Otherwise (a dialog is open,
  // or commands it held back are still unanswered) keeps it, and runs it
  // before the next awaited command once the dialog is gone and those answers
  // have come, or a short wait for them has passed.
  using Restore = ostrel::OnceCallback<Status()>;
  Status RestoreWhenAnswering(Restore restore);

  // DevToolsClient:
  const std::string& GetId() override;
  bool WasCrashed() override;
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
  Status HandleEventsUntil(const EventLoopCondition& condition, const Timeout& timeout) override;
  Status HandleReceivedEvents() override;
  void SetDetached() override;
  void SetOwner(WebView* owner) override;
  WebView* GetOwner() const override;
  DevToolsClient* GetRootClient() override;
  bool IsMainPage() const override;

 private:
  // How a send treats the response.
  enum class ResponseHandling {
    // No record: the socket drops the response of a client's negative id.
    kNone,
    // A record marked ignored, so that the response is absorbed.
    kAbsorb,
    // A record, but nobody waits; the response is consumed when it comes.
    kConsume,
    kWait,
  };

  Status SendCommandInternal(const std::string& method, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::DictionaryValue>* result, ResponseHandling handling,
                             int client_command_id, const Timeout* timeout);
  Status ProcessNextMessage(int expected_id, bool log_timeout, const Timeout& timeout);
  Status HandleMessage(const std::string& message);
  Status ProcessEvent(const DevToolsEvent& event);
  Status ProcessCommandResponse(std::unique_ptr<DevToolsCommandResponse> response);
  Status NotifyConnectListeners();
  Status NotifyEventListeners();
  Status NotifyCommandResponseListeners();
  // Whether the page has a dialog open, as the dialog message source tells.
  bool IsDialogOpen();
  bool HasHeldBackCommands() const;
  // Stops waiting for the held-back answers: they may never come.
  void ForgetHeldBackCommands();
  // Runs the kept restores once the page answers again; kOk when there is
  // nothing to do yet.
  Status RunPendingRestores();
  // kUnexpectedAlertOpen with the open dialog's text when it is known.
  Status UnexpectedAlertOpen();
  DevToolsClientImpl* GetRootClientImpl();

  std::unique_ptr<SyncWebSocket> socket_;
  ostrel::Url url_;
  WebView* owner_ = nullptr;
  const std::string session_id_;
  DevToolsClientImpl* parent_ = nullptr;
  std::map<std::string, DevToolsClientImpl*> children_;
  bool crashed_ = false;
  bool detached_ = false;
  const std::string id_;
  FrontendCloser frontend_closer_;
  DialogMessageSource* dialog_message_source_ = nullptr;
  OwnerLock owner_lock_;
  std::list<DevToolsEventListener*> listeners_;
  // Listeners still to be told of the current connection, event and
  // response. A listener leaves its list before it is called, so a command it
  // sends lets the others hear of the same message first.
  std::list<DevToolsEventListener*> pending_connect_listeners_;
  std::list<DevToolsEventListener*> pending_event_listeners_;
  const DevToolsEvent* pending_event_ = nullptr;
  std::list<DevToolsEventListener*> pending_response_listeners_;
  std::shared_ptr<ResponseInfo> pending_response_;
  std::map<int, std::shared_ptr<ResponseInfo>> responses_;
  std::list<Restore> pending_restores_;
  int next_id_ = 1;
  // The calls of ProcessNextMessage now running on this client.
  int nesting_depth_ = 0;
};

// Reads one DevTools WebSocket message; false when it is neither an event nor
// a response.
bool ParseInspectorMessage(const std::string& message, std::string* session_id, DevToolsMessageKind* kind,
                           DevToolsEvent* event, DevToolsCommandResponse* command_response);

// The Status for the "error" object of a response.
Status ParseInspectorError(const std::string& error_json);

#endif  // VELMORADRIVER_HALVEX_DEVTOOLS_CLIENT_IMPL_H_
