#ifndef TESTS_FAKES_DIALOG_WEB_VIEW_H_
#define TESTS_FAKES_DIALOG_WEB_VIEW_H_

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/javascript_dialog_manager.h"
#include "velmoradriver/net/timeout.h"

// A web view for the tests of command handlers and their wrappers: a real
// dialog manager over a FakeDevToolsClient (dialogs open when the view handles
// its received events, answers are the client's sent commands), navigation
// waits that are recorded and answer from a script, and a window name.
class DialogWebView : public StubWebView {
 public:
  struct NavigationWait {
    std::string frame;
    ostrel::TimeDelta duration;
    bool stop_load_on_timeout;
  };

  explicit DialogWebView(std::string id) : StubWebView(std::move(id)), dialogs_(&client_) {}

  // Queues the browser's dialog-opening event; it takes effect on the next
  // HandleReceivedEvents.
  void OpenDialog(const std::string& type, const std::string& message, const std::string& default_prompt = "") {
    ostrel::DictionaryValue params;
    params.SetString("type", type);
    params.SetString("message", message);
    params.SetString("defaultPrompt", default_prompt);
    client_.QueueEvent("Page.javascriptDialogOpening", params);
  }

  // The parameters of every "Page.handleJavaScriptDialog" sent, in order.
  std::vector<const ostrel::DictionaryValue*> DialogAnswers() const {
    std::vector<const ostrel::DictionaryValue*> answers;
    for (const auto& command : client_.sent_commands()) {
      if (command.method == "Page.handleJavaScriptDialog") answers.push_back(command.params.get());
    }
    return answers;
  }

  FakeDevToolsClient& client() { return client_; }

  Status ConnectIfNecessary() override { return connect_status; }
  Status HandleReceivedEvents() override { return client_.HandleReceivedEvents(); }
  JavaScriptDialogManager* GetJavaScriptDialogManager() override { return &dialogs_; }
  Status WaitForPendingNavigations(const std::string& frame, const Timeout& timeout,
                                   bool stop_load_on_timeout) override {
    navigation_waits.push_back({frame, timeout.GetDuration(), stop_load_on_timeout});
    return PopOr(&navigation_wait_results, Status(kOk));
  }
  Status IsPendingNavigation(const Timeout* /*timeout*/, bool* is_pending) override {
    *is_pending = PopOr(&pending_navigation_answers, false);
    return pending_navigation_status;
  }
  bool IsNonBlocking() const override { return non_blocking; }
  // Answers the window name (or null when none is set) to every function.
  Status CallFunction(const std::string& /*frame*/, const std::string& /*function*/, const ostrel::ListValue& /*args*/,
                      std::unique_ptr<ostrel::Value>* result) override {
    *result = window_name ? std::make_unique<ostrel::Value>(*window_name) : std::make_unique<ostrel::Value>();
    return Status(kOk);
  }
  Status OverrideGeolocation(const Geoposition&) override { return RecordOverride("geolocation"); }
  Status OverrideNetworkConditions(const NetworkConditions&) override { return RecordOverride("network"); }
  Status OverrideDownloadDirectoryIfNeeded(const std::string&) override { return RecordOverride("download"); }

  Status connect_status = Status(kOk);
  // Answers of the navigation waits in turn; then success.
  std::deque<Status> navigation_wait_results;
  std::vector<NavigationWait> navigation_waits;
  // Answers of IsPendingNavigation in turn; then false.
  std::deque<bool> pending_navigation_answers;
  Status pending_navigation_status = Status(kOk);
  bool non_blocking = false;
  std::optional<std::string> window_name;
  std::vector<std::string> overrides_applied;

 private:
  template <typename T>
  static T PopOr(std::deque<T>* queue, T otherwise) {
    if (queue->empty()) return otherwise;
    T front = std::move(queue->front());
    queue->pop_front();
    return front;
  }

  Status RecordOverride(const char* name) {
    overrides_applied.push_back(name);
    return Status(kOk);
  }

  FakeDevToolsClient client_;
  JavaScriptDialogManager dialogs_;
};

#endif  // TESTS_FAKES_DIALOG_WEB_VIEW_H_
