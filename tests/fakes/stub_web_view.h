/*
 * Gives test doubles a complete WebView to derive from, holding no state but its id. Methods that
 * return a Status answer StubFailure and leave their out parameters untouched, except
 * RestoreWhenPageAnswers, which runs its callback at once and returns that callback's status.
 * Queries without a Status answer false or null. The methods do not call one another, so
 * overriding one changes nothing in the rest; a pure virtual method added to WebView needs a stub
 * here, or doubles that lack it can no longer be created.
 */
#ifndef TESTS_FAKES_STUB_WEB_VIEW_H_
#define TESTS_FAKES_STUB_WEB_VIEW_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/stub_failure.h"
#include "velmoradriver/halvex/web_view.h"

// A web view whose every operation fails; test doubles override what they
// use. It answers GetId with the id it was made with.
class StubWebView : public WebView {
 public:
  // The id is taken by value and moved in, so a double can pass its own string along without a
  // second copy.
  explicit StubWebView(std::string id) : id_(std::move(id)) {}

  bool IsServiceWorker() const override { return false; }
  // Browser doubles such as OneViewBrowser and PagesBrowser find a view by comparing against this
  // id, so two views in one browser need different ids; with duplicates PagesBrowser returns the
  // one added first.
  std::string GetId() override { return id_; }
  bool WasCrashed() override { return false; }
  // Fails like the rest, so a double for code that connects before it acts must override this too,
  // or the test ends in the stub error before reaching the call it is about.
  Status ConnectIfNecessary() override { return StubFailure(); }
  Status SetUpDevTools() override { return StubFailure(); }
  Status HandleReceivedEvents() override { return StubFailure(); }
  Status GetUrl(std::string* /*url*/) override { return StubFailure(); }
  Status Load(const std::string& /*url*/, const Timeout* /*timeout*/) override { return StubFailure(); }
  Status Reload(const Timeout* /*timeout*/) override { return StubFailure(); }
  Status Freeze(const Timeout* /*timeout*/) override { return StubFailure(); }
  Status Resume(const Timeout* /*timeout*/) override { return StubFailure(); }
  // The three command methods fail separately. A double that forwards commands to a DevTools
  // client has to override each one its test uses, as PageWebView does.
  Status SendCommand(const std::string& /*method*/, const ostrel::DictionaryValue& /*params*/) override {
    return StubFailure();
  }
  Status SendCommandFromWebSocket(const std::string& /*method*/, const ostrel::DictionaryValue& /*params*/,
                                  int /*client_command_id*/) override {
    return StubFailure();
  }
  // `value` is not written, so a caller that starts with a null pointer still holds null after the
  // error.
  Status SendCommandAndGetResult(const std::string& /*method*/, const ostrel::DictionaryValue& /*params*/,
                                 std::unique_ptr<ostrel::Value>* /*value*/) override {
    return StubFailure();
  }
  Status TraverseHistory(int /*delta*/, const Timeout* /*timeout*/) override { return StubFailure(); }
  // A stub page always answers.
  Status RestoreWhenPageAnswers(ostrel::OnceCallback<Status()> restore) override { return std::move(restore).Run(); }
  // A double that answers scripts usually needs CallFunction as well, since neither falls back on
  // the other; PageWebView feeds both from one queue of answers.
  Status EvaluateScript(const std::string& /*frame*/, const std::string& /*expression*/, bool /*await_promise*/,
                        std::unique_ptr<ostrel::Value>* /*result*/) override {
    return StubFailure();
  }
  Status CallFunction(const std::string& /*frame*/, const std::string& /*function*/, const ostrel::ListValue& /*args*/,
                      std::unique_ptr<ostrel::Value>* /*result*/) override {
    return StubFailure();
  }
  // The timeout is ignored and the failure comes back at once, so a test never waits here. The
  // same holds for the other calls that take a time limit.
  Status CallAsyncFunction(const std::string& /*frame*/, const std::string& /*function*/,
                           const ostrel::ListValue& /*args*/, const ostrel::TimeDelta& /*timeout*/,
                           std::unique_ptr<ostrel::Value>* /*result*/) override {
    return StubFailure();
  }
  Status CallUserAsyncFunction(const std::string& /*frame*/, const std::string& /*function*/,
                               const ostrel::ListValue& /*args*/, const ostrel::TimeDelta& /*timeout*/,
                               std::unique_ptr<ostrel::Value>* /*result*/) override {
    return StubFailure();
  }
  Status CallUserSyncScript(const std::string& /*frame*/, const std::string& /*script*/,
                            const ostrel::ListValue& /*args*/, const ostrel::TimeDelta& /*timeout*/,
                            std::unique_ptr<ostrel::Value>* /*result*/) override {
    return StubFailure();
  }
  // No frame id is written to the out string on failure, so the caller's string keeps whatever it
  // held before.
  Status GetFrameByFunction(const std::string& /*frame*/, const std::string& /*function*/,
                            const ostrel::ListValue& /*args*/, std::string* /*out_frame*/) override {
    return StubFailure();
  }
  Status DispatchMouseEvents(const std::vector<MouseEvent>& /*events*/, const std::string& /*frame*/,
                             bool /*async_dispatch_events*/) override {
    return StubFailure();
  }
  Status DispatchTouchEvent(const TouchEvent& /*event*/, bool /*async_dispatch_events*/) override {
    return StubFailure();
  }
  Status DispatchTouchEvents(const std::vector<TouchEvent>& /*events*/, bool /*async_dispatch_events*/) override {
    return StubFailure();
  }
  Status DispatchTouchEventWithMultiPoints(const std::vector<TouchEvent>& /*events*/,
                                           bool /*async_dispatch_events*/) override {
    return StubFailure();
  }
  // The events are dropped, not recorded. A test that checks which keys were sent needs a double
  // that stores them, as PageWebView does in key_events.
  Status DispatchKeyEvents(const std::vector<KeyEvent>& /*events*/, bool /*async_dispatch_events*/) override {
    return StubFailure();
  }
  Status GetCookies(std::unique_ptr<ostrel::ListValue>* /*cookies*/, const std::string& /*current_page_url*/) override {
    return StubFailure();
  }
  Status DeleteCookie(const std::string& /*name*/, const std::string& /*url*/, const std::string& /*domain*/,
                      const std::string& /*path*/) override {
    return StubFailure();
  }
  Status AddCookie(const std::string& /*name*/, const std::string& /*url*/, const std::string& /*value*/,
                   const std::string& /*domain*/, const std::string& /*path*/, const std::string& /*same_site*/,
                   bool /*secure*/, bool /*http_only*/, double /*expiry*/) override {
    return StubFailure();
  }
  Status WaitForPendingNavigations(const std::string& /*frame*/, const Timeout& /*timeout*/,
                                   bool /*stop_load_on_timeout*/) override {
    return StubFailure();
  }
  // The flag stays unset along with the error, so a caller must not read it unless the status is
  // ok.
  Status IsPendingNavigation(const Timeout* /*timeout*/, bool* /*is_pending*/) override { return StubFailure(); }
  // Null rather than an error, as there is no Status to carry one: code that reaches for dialogs
  // through a plain stub must test the pointer, or the double must supply a manager. The other
  // manager and tracker getters follow the same rule.
  JavaScriptDialogManager* GetJavaScriptDialogManager() override { return nullptr; }
  MobileEmulationOverrideManager* GetMobileEmulationOverrideManager() const override { return nullptr; }
  Status OverrideGeolocation(const Geoposition& /*geoposition*/) override { return StubFailure(); }
  Status OverrideNetworkConditions(const NetworkConditions& /*network_conditions*/) override { return StubFailure(); }
  Status OverrideDownloadDirectoryIfNeeded(const std::string& /*download_directory*/) override { return StubFailure(); }
  Status CaptureScreenshot(std::string* /*screenshot*/, const ostrel::DictionaryValue& /*params*/) override {
    return StubFailure();
  }
  Status PrintToPDF(const ostrel::DictionaryValue& /*params*/, std::string* /*pdf*/) override { return StubFailure(); }
  Status SetFileInputFiles(const std::string& /*frame*/, const ostrel::DictionaryValue& /*element*/,
                           const std::vector<ostrel::FilePath>& /*files*/, bool /*append*/) override {
    return StubFailure();
  }
  Status TakeHeapSnapshot(std::unique_ptr<ostrel::Value>* /*snapshot*/) override { return StubFailure(); }
  Status StartProfile() override { return StubFailure(); }
  Status EndProfile(std::unique_ptr<ostrel::Value>* /*profile_data*/) override { return StubFailure(); }
  Status SynthesizeTapGesture(int /*x*/, int /*y*/, int /*tap_count*/, bool /*is_long_press*/) override {
    return StubFailure();
  }
  Status SynthesizeScrollGesture(int /*x*/, int /*y*/, int /*x_offset*/, int /*y_offset*/) override {
    return StubFailure();
  }
  bool IsNonBlocking() const override { return false; }
  // Answers false for any frame id, including ones the test has made up, so code under test takes
  // its path for frames without a target of their own.
  bool IsFrameTarget(const std::string& /*frame*/) override { return false; }
  FrameTracker* GetFrameTracker() const override { return nullptr; }
  // An empty unique_ptr, not a Value of type null, so callers have to test the pointer before
  // using it.
  std::unique_ptr<ostrel::Value> GetCastSinks() override { return nullptr; }
  std::unique_ptr<ostrel::Value> GetCastIssueMessage() override { return nullptr; }
  // The frame id is discarded and nothing reports that, so a double whose test depends on the
  // current frame has to store it itself.
  void SetFrame(const std::string& /*new_frame_id*/) override {}
  Status GetNodeIdByElement(const std::string& /*frame*/, const ostrel::DictionaryValue& /*element*/,
                            int* /*node_id*/) override {
    return StubFailure();
  }

 private:
  // Const, so the id that lookups compare against cannot change during the view's life; this also
  // rules out assigning one view to another.
  const std::string id_;
};

#endif  // TESTS_FAKES_STUB_WEB_VIEW_H_
