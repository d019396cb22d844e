#ifndef VELMORADRIVER_HALVEX_NAVIGATION_TRACKER_H_
#define VELMORADRIVER_HALVEX_NAVIGATION_TRACKER_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/page_load_strategy.h"
#include "velmoradriver/status.h"

enum class LoadingState : int32_t {
  kUnknown = 0,
  kLoading = 1,
  kNotLoading = 2,
};

// The error of a loading probe that cannot decide: dialogs, timeouts and
// missing contexts pass unchanged, anything else (a success included) becomes
// "cannot determine loading status" with the status as its cause.
Status LoadingCheckFailure(const Status& status);

// The strategies "normal" and "eager": follows the loading state of every frame
// of the page (child frame targets included) and judges navigation responses.
class NavigationTracker : public DevToolsEventListener, public PageLoadStrategy {
 public:
  NavigationTracker(DevToolsClient* client, WebView* web_view, JavaScriptDialogManager* dialog_manager, bool is_eager);
  NavigationTracker(const NavigationTracker&) = delete;
  NavigationTracker& operator=(const NavigationTracker&) = delete;
  ~NavigationTracker() override;

  // PageLoadStrategy:
  Status IsPendingNavigation(const Timeout* timeout, bool* is_pending) override;
  void SetTimedOut(bool timed_out) override;
  void SetFrame(const std::string& new_frame_id) override;
  bool IsNonBlocking() const override;

  // DevToolsEventListener:
  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;
  Status OnCommandSuccess(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue* result,
                          const Timeout& command_timeout) override;

 private:
  Status ProbeReadyState();
  void ResetTo(LoadingState state);
  void ForgetCurrentFrame();

  DevToolsClient* client_;
  WebView* web_view_;
  const std::string top_frame_id_;
  std::string current_frame_id_;
  JavaScriptDialogManager* dialog_manager_;
  const bool is_eager_;
  bool timed_out_ = false;
  // Node-based, so current_state_ stays valid while other entries come and go.
  std::unordered_map<std::string, LoadingState> frame_states_;
  // The entry of the current frame, or spare_state_ while that is unknown.
  LoadingState* current_state_;
  LoadingState spare_state_ = LoadingState::kUnknown;
};

#endif  // VELMORADRIVER_HALVEX_NAVIGATION_TRACKER_H_
