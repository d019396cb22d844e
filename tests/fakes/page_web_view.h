#ifndef TESTS_FAKES_PAGE_WEB_VIEW_H_
#define TESTS_FAKES_PAGE_WEB_VIEW_H_

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/halvex/network_conditions.h"

// A web view for the tests of the handlers that reach the page: DevTools
// commands go to a FakeDevToolsClient (recorded, answered from its script),
// with a real dialog manager over it; scripts and functions are recorded and
// answered in turn; key events, pending navigation and network overrides are
// recorded or answered as set.
class PageWebView : public StubWebView {
 public:
  // One script or function run in the page.
  struct Script {
    std::string frame;
    std::string text;
    // Empty for EvaluateScript.
    ostrel::ListValue args;
    bool await_promise = false;
  };
  struct Answer {
    Status status = Status(kOk);
    std::unique_ptr<ostrel::Value> value;
  };

  explicit PageWebView(std::string id) : StubWebView(std::move(id)), dialogs_(&client_) {}

  // Queues the answer of the next script or function.
  void AddScriptAnswer(Status status, std::unique_ptr<ostrel::Value> value = nullptr) {
    script_answers_.push_back({std::move(status), std::move(value)});
  }

  // Opens a dialog as the browser's event would.
  void OpenDialog(const std::string& message) {
    ostrel::DictionaryValue params;
    params.SetString("type", "alert");
    params.SetString("message", message);
    params.SetString("defaultPrompt", "");
    client_.QueueEvent("Page.javascriptDialogOpening", params);
    client_.HandleReceivedEvents();
  }

  FakeDevToolsClient& client() { return client_; }

  bool IsServiceWorker() const override { return service_worker; }
  Status ConnectIfNecessary() override {
    ++connects;
    return connect_status;
  }
  Status SendCommand(const std::string& method, const ostrel::DictionaryValue& params) override {
    return client_.SendCommand(method, params);
  }
  Status SendCommandFromWebSocket(const std::string& method, const ostrel::DictionaryValue& params,
                                  int client_command_id) override {
    websocket_command_ids.push_back(client_command_id);
    return client_.SendCommandFromWebSocket(method, params, client_command_id);
  }
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override {
    std::unique_ptr<ostrel::DictionaryValue> result;
    Status status = client_.SendCommandAndGetResult(method, params, &result);
    if (status.IsOk() && result) *value = std::move(result);
    return status;
  }
  Status EvaluateScript(const std::string& frame, const std::string& expression, bool await_promise,
                        std::unique_ptr<ostrel::Value>* result) override {
    scripts.push_back({frame, expression, ostrel::ListValue(), await_promise});
    return NextScriptAnswer(result);
  }
  Status CallFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    scripts.push_back({frame, function, std::move(*args.DeepCopy()), true});
    return NextScriptAnswer(result);
  }
  Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool /*async_dispatch_events*/) override {
    key_events.push_back(events);
    return key_dispatch_status;
  }
  Status IsPendingNavigation(const Timeout* /*timeout*/, bool* is_pending) override {
    *is_pending = pending_navigation;
    return Status(kOk);
  }
  JavaScriptDialogManager* GetJavaScriptDialogManager() override { return &dialogs_; }
  Status OverrideNetworkConditions(const NetworkConditions& network_conditions) override {
    network_overrides.push_back(network_conditions);
    return network_override_status;
  }

  bool service_worker = false;
  Status connect_status = Status(kOk);
  int connects = 0;
  std::vector<int> websocket_command_ids;
  std::vector<Script> scripts;
  // One entry per DispatchKeyEvents call.
  std::vector<std::vector<KeyEvent>> key_events;
  Status key_dispatch_status = Status(kOk);
  bool pending_navigation = false;
  std::vector<NetworkConditions> network_overrides;
  Status network_override_status = Status(kOk);

 private:
  // The queued answer, else success with null.
  Status NextScriptAnswer(std::unique_ptr<ostrel::Value>* result) {
    if (script_answers_.empty()) {
      *result = std::make_unique<ostrel::Value>();
      return Status(kOk);
    }
    Answer answer = std::move(script_answers_.front());
    script_answers_.pop_front();
    *result = answer.value ? std::move(answer.value) : std::make_unique<ostrel::Value>();
    return answer.status;
  }

  FakeDevToolsClient client_;
  JavaScriptDialogManager dialogs_;
  std::deque<Answer> script_answers_;
};

// A browser of PageWebViews, which it lists and finds by id.
class PagesBrowser : public StubBrowser {
 public:
  PageWebView* AddPage(const std::string& id) {
    pages_.push_back(std::make_unique<PageWebView>(id));
    return pages_.back().get();
  }

  Status GetWebViewIds(std::vector<std::string>* web_view_ids, bool /*w3c*/) override {
    web_view_ids->clear();
    for (const auto& page : pages_) web_view_ids->push_back(page->GetId());
    return Status(kOk);
  }
  Status GetWebViewById(const std::string& id, WebView** web_view) override {
    for (const auto& page : pages_) {
      if (page->GetId() == id) {
        *web_view = page.get();
        return Status(kOk);
      }
    }
    return Status(kUnknownError, "web view not found");
  }

 private:
  std::vector<std::unique_ptr<PageWebView>> pages_;
};

#endif  // TESTS_FAKES_PAGE_WEB_VIEW_H_
