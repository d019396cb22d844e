/*
 * Implements the session state that commands share, and the binding of a session to its thread.
 * Frame changes edit the frame stack first and then pass the resulting frame id to the target web
 * view, which is found through `current_window`. The thread binding also lets log messages reach
 * the driver log of the session that runs on the logging thread.
 */
#include "velmoradriver/session.h"

#include <utility>

#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/threading/thread_local.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/logging.h"

namespace {

constexpr char kBrowserShortName[] = "Velmora";

// Lets the log handler copy the messages of a session's thread into that
// session's driver log.
SessionLog* GetCurrentSessionDriverLog() {
  Session* session = GetCurrentSession();
  return session ? session->driver_log.get() : nullptr;
}

// The process-wide slot, made on first use from any thread and released at
// exit. The driver-log lookup lives exactly as long, so the log handler never
// reads a released slot.
struct CurrentSessionSlot {
  CurrentSessionSlot() { SetCurrentDriverLogGetter(&GetCurrentSessionDriverLog); }
  ~CurrentSessionSlot() { SetCurrentDriverLogGetter(nullptr); }

  ostrel::ThreadLocalPointer<Session> session;
};

CurrentSessionSlot& GetCurrentSessionSlot() {
  // A function-local static is initialised once even when several threads arrive together.
  static CurrentSessionSlot slot;
  return slot;
}

// Taking the type of `Event::type` lets one template serve the mouse, touch and key events. The
// original event is left unchanged.
template <typename Event>
std::unique_ptr<Event> CopyWithType(const Event& event, decltype(Event::type) type) {
  auto copy = std::make_unique<Event>(event);
  copy->type = type;
  return copy;
}

}  // namespace

FrameInfo::FrameInfo(const std::string& parent_frame_id, const std::string& frame_id, const std::string& frame_marker)
    : parent_frame_id(parent_frame_id), frame_id(frame_id), frame_marker(frame_marker) {}

InputCancelListEntry::InputCancelListEntry(const std::string& source_id, const MouseEvent* mouse_event,
                                           const TouchEvent* touch_event, const KeyEvent* key_event)
    : source_id(source_id) {
  // Only the first non-null event is copied; with none given, the entry holds just its source id.
  if (mouse_event) {
    this->mouse_event = CopyWithType(*mouse_event, kReleasedMouseEventType);
  } else if (touch_event) {
    this->touch_event = CopyWithType(*touch_event, kTouchEnd);
  } else if (key_event) {
    this->key_event = CopyWithType(*key_event, kKeyUpEventType);
  }
}

InputCancelListEntry::InputCancelListEntry(InputCancelListEntry&& other) = default;
InputCancelListEntry& InputCancelListEntry::operator=(InputCancelListEntry&& other) = default;
InputCancelListEntry::~InputCancelListEntry() = default;

Session::Session(const std::string& id, const std::string& host)
    : id(id), last_click_time(ostrel::TimeTicks::Now()), host(host) {}

Session::~Session() {
  // The browser's loggers write into `logs` and `driver_log`, which are
  // declared after it and so would otherwise go first.
  browser.reset();
}

// For example, a 1 s page-load timeout with a 10 s implicit wait gives 11 s.
ostrel::TimeDelta Session::UnlimitedCommandTime() const { return page_load_timeout + implicit_wait; }

Status Session::GetTargetWindow(WebView** web_view) {
  if (!browser) {
    return Status(kNoSuchWindow, ostrel::StringPrintf("no %s started in this session", kBrowserShortName));
  }
  Status status = browser->GetWebViewById(current_window, web_view);
  // Whatever the lookup's error was, callers see kNoSuchWindow, with that error passed along as
  // the cause.
  if (status.IsError()) return Status(kNoSuchWindow, "target window already closed", status);
  return Status(kOk);
}

void Session::SwitchToTopFrame() {
  frame_stack.clear();
  UpdateWebViewFrame();
}

void Session::SwitchToParentFrame() {
  // Popping an empty vector is undefined, so at the top level the stack stays as it is and the
  // frame id "" is sent again.
  if (!frame_stack.empty()) frame_stack.pop_back();
  UpdateWebViewFrame();
}

void Session::SwitchToSubFrame(const std::string& frame_id, const std::string& frame_marker) {
  // The parent is read before the new entry is added. Entering "A" and then "B" from the top level
  // stacks ("", "A") and ("A", "B").
  frame_stack.emplace_back(GetCurrentFrameId(), frame_id, frame_marker);
  UpdateWebViewFrame();
}

std::string Session::GetCurrentFrameId() const {
  return frame_stack.empty() ? std::string() : frame_stack.back().frame_id;
}

// The pointers are borrowed: they last only as long as the session keeps those logs.
std::vector<SessionLog*> Session::GetAllLogs() const {
  std::vector<SessionLog*> all_logs;
  for (const std::unique_ptr<SessionLog>& log : logs) all_logs.push_back(log.get());
  if (driver_log) all_logs.push_back(driver_log.get());
  return all_logs;
}

// The stack keeps its change even when no web view is found to tell.
void Session::UpdateWebViewFrame() {
  WebView* web_view = nullptr;
  if (GetTargetWindow(&web_view).IsOk()) web_view->SetFrame(GetCurrentFrameId());
}

Session* GetCurrentSession() { return GetCurrentSessionSlot().session.Get(); }

void SetCurrentSession(Session* session) { GetCurrentSessionSlot().session.Set(session); }
