#ifndef VELMORADRIVER_HALVEX_DEVTOOLS_CLIENT_H_
#define VELMORADRIVER_HALVEX_DEVTOOLS_CLIENT_H_

#include <memory>
#include <string>

#include "ostrel/base/callback.h"
#include "velmoradriver/status.h"

namespace ostrel {
class DictionaryValue;
}  // namespace ostrel

class DevToolsEventListener;
class Timeout;
class WebView;

// The driver's conversation with one DevTools target: numbered commands whose
// responses are awaited on the calling thread while events go to listeners.
class DevToolsClient {
 public:
  // Sets `*is_condition_met`; an error ends the wait with that error.
  using EventLoopCondition = ostrel::RepeatingCallback<Status(bool* is_condition_met)>;

  virtual ~DevToolsClient() = default;

  virtual const std::string& GetId() = 0;
  virtual bool WasCrashed() = 0;
  virtual Status ConnectIfNecessary() = 0;
  virtual Status SetUpDevTools() = 0;

  virtual Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) = 0;
  // Passes on a command of a client's own WebSocket under its (negative) id;
  // 0 takes the next id. Nothing waits for its response.
  virtual Status SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                          int client_command_id) = 0;
  // A null `timeout` waits at most 10 minutes for each message.
  virtual Status SendCommandWithTimeout(const std::string& method, const ostrel::DictionaryValue& params,
                                        const Timeout* timeout) = 0;
  virtual Status SendAsyncCommand(const std::string& method, const ostrel::DictionaryValue& params) = 0;
  virtual Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                         std::unique_ptr<ostrel::DictionaryValue>* result) = 0;
  virtual Status SendCommandAndGetResultWithTimeout(const std::string& method, const ostrel::DictionaryValue& params,
                                                    const Timeout* timeout,
                                                    std::unique_ptr<ostrel::DictionaryValue>* result) = 0;
  virtual Status SendCommandAndIgnoreResponse(const std::string& method, const ostrel::DictionaryValue& params) = 0;

  // `listener` must outlive the client.
  virtual void AddListener(DevToolsEventListener* listener) = 0;

  // Processes messages until `condition` is met or `timeout` runs out.
  virtual Status HandleEventsUntil(const EventLoopCondition& condition, const Timeout& timeout) = 0;
  // Processes the messages already received, without waiting for more.
  virtual Status HandleReceivedEvents() = 0;

  // The target went away; later reads fail with kTargetFrameDetached.
  virtual void SetDetached() = 0;
  virtual void SetOwner(WebView* owner) = 0;
  virtual WebView* GetOwner() const = 0;
  // The client whose socket carries this one's traffic: itself for a root.
  virtual DevToolsClient* GetRootClient() = 0;
  virtual bool IsMainPage() const = 0;
};

#endif  // VELMORADRIVER_HALVEX_DEVTOOLS_CLIENT_H_
