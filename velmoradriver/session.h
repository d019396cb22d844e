#ifndef VELMORADRIVER_SESSION_H_
#define VELMORADRIVER_SESSION_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "velmoradriver/basic_types.h"
#include "velmoradriver/browser_stop.h"
#include "velmoradriver/status.h"
#include "velmoradriver/temp_dir_with_retry.h"
#include "velmoradriver/ui_events.h"

class Browser;
class CommandListener;
class SessionLog;
class WebView;
struct Geoposition;
struct NetworkConditions;

// One entry of the frame stack: a frame entered below the top-level document.
struct FrameInfo {
  FrameInfo(const std::string& parent_frame_id, const std::string& frame_id, const std::string& frame_marker);

  // "" for the top-level document.
  std::string parent_frame_id;
  std::string frame_id;
  // The value written into the frame element's "vq_frame_id_" attribute, by
  // which later commands find the element again.
  std::string frame_marker;
};

// A release event to send when the W3C actions are released, for one input
// source. Holds a copy of the first event given (mouse, touch, key), turned
// into its release form.
struct InputCancelListEntry {
  InputCancelListEntry(const std::string& source_id, const MouseEvent* mouse_event, const TouchEvent* touch_event,
                       const KeyEvent* key_event);
  InputCancelListEntry(InputCancelListEntry&& other);
  InputCancelListEntry& operator=(InputCancelListEntry&& other);
  ~InputCancelListEntry();

  // The source whose state in the session's input state table the release
  // updates; looked up when the release runs, so that a state replaced since
  // is never reached through a stale pointer.
  std::string source_id;
  std::unique_ptr<MouseEvent> mouse_event;
  std::unique_ptr<TouchEvent> touch_event;
  std::unique_ptr<KeyEvent> key_event;
  // For a key: the name under which the key is held in the source's state,
  // which can differ from the event's own key name ("Return" is sent as
  // "Enter").
  std::string key_name;
};

// The whole state of one WebDriver session. After it is handed to its session
// thread, only that thread touches it, so nothing here is locked.
class Session {
 public:
  static constexpr ostrel::TimeDelta kDefaultPageLoadTimeout = ostrel::TimeDelta::FromSeconds(300);
  static constexpr ostrel::TimeDelta kDefaultScriptTimeout = ostrel::TimeDelta::FromSeconds(30);

  Session(const std::string& id, const std::string& host);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // What a command that has no limit of its own may take: the page-load
  // timeout, and the implicit wait on top, so that a short page-load timeout
  // never cuts the polling for an element short.
  ostrel::TimeDelta UnlimitedCommandTime() const;

  // The web view that window commands act on.
  Status GetTargetWindow(WebView** web_view);

  // The frame stack functions tell the target web view the new current frame
  // when it can be found; a failed lookup is not reported.
  void SwitchToTopFrame();
  void SwitchToParentFrame();
  void SwitchToSubFrame(const std::string& frame_id, const std::string& frame_marker);
  // "" for the top-level document.
  std::string GetCurrentFrameId() const;

  // The DevTools-fed logs in order, then the driver log when there is one.
  std::vector<SessionLog*> GetAllLogs() const;

  const std::string id;
  bool w3c = false;
  bool web_socket_requested = false;
  bool quit = false;
  // Leave the browser running when the session ends other than by "quit".
  bool detach = false;
  std::unique_ptr<Browser> browser;
  // Lets the command thread end the browser while a command here waits on
  // it; shared with that thread's record of the session.
  const std::shared_ptr<BrowserStop> browser_stop = std::make_shared<BrowserStop>();
  // Id of the web view that window commands target.
  std::string current_window;
  // Modifier keys held from one key command to the next.
  KeyModifierMask sticky_modifiers = 0;
  ostrel::ListValue active_input_sources;
  // Per input source id, that source's state.
  ostrel::DictionaryValue input_state_table;
  // Sent last first when the actions are released.
  std::vector<InputCancelListEntry> input_cancel_list;
  // Empty for the top-level document.
  std::vector<FrameInfo> frame_stack;
  // Headless browsers only.
  std::optional<std::string> headless_download_directory;
  Point mouse_position;
  MouseButton pressed_mouse_button = kNoneMouseButton;
  ostrel::TimeDelta implicit_wait;
  ostrel::TimeDelta page_load_timeout = kDefaultPageLoadTimeout;
  ostrel::TimeDelta script_timeout = kDefaultScriptTimeout;
  // Text for the open prompt dialog.
  std::optional<std::string> prompt_text;
  // Re-applied to each window switched to.
  std::unique_ptr<Geoposition> overridden_geoposition;
  std::unique_ptr<NetworkConditions> overridden_network_conditions;
  // "devtools", "performance", "browser", as the logs were made.
  std::vector<std::unique_ptr<SessionLog>> logs;
  std::unique_ptr<SessionLog> driver_log;
  // Made on first need, for uploaded files.
  TempDirWithRetry temp_dir;
  std::unique_ptr<ostrel::DictionaryValue> returned_capabilities;
  std::vector<std::unique_ptr<CommandListener>> command_listeners;
  bool strict_file_interactability = false;
  std::string unhandled_prompt_behavior;
  // Clicks counted for double-click detection by input actions.
  int32_t click_count = 0;
  ostrel::TimeTicks last_click_time;
  // The "host" header of the new-session request.
  const std::string host;

 private:
  void UpdateWebViewFrame();
};

// The session bound to the calling thread, or null.
Session* GetCurrentSession();
// Binds `session` (or none) to the calling thread.
void SetCurrentSession(Session* session);

#endif  // VELMORADRIVER_SESSION_H_
