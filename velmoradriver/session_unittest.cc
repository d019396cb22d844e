/*
 * Exercises Session as its callers see it: window lookup, frame switching, log listing, teardown
 * order and the binding of a session to a thread. Most tests compare whole results, such as full
 * messages or complete frame stacks, so a changed separator or an extra call fails too. The
 * fixture's fake browser finds its one view under "window-1", and tests point current_window at
 * another id to make the window vanish. Tests that need other starting state build a Session of
 * their own.
 */
#include "velmoradriver/session.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/system/command_line.h"
#include "tests/fakes/one_view_browser.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/logging.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the ids in call order, so a test can tell a switch that told the view an empty id, giving
// one entry, from one that never reached the view, giving none.
class FrameRecordingWebView : public StubWebView {
 public:
  using StubWebView::StubWebView;

  void SetFrame(const std::string& new_frame_id) override { frames_told.push_back(new_frame_id); }

  std::vector<std::string> frames_told;
};

class SessionTest : public testing::Test {
 protected:
  SessionTest() : session_("session-id", "127.0.0.1:9515") {
    session_.browser = std::make_unique<OneViewBrowser>(&web_view_);
    // This id has to match the one given to web_view_, or every window lookup through the fixture
    // fails.
    session_.current_window = "window-1";
  }

  // Declared before session_, so it is destroyed after it: the browser owned by the session holds
  // a bare pointer to this view.
  FrameRecordingWebView web_view_{"window-1"};
  Session session_;
};

TEST(SessionDefaultsTest, NewSessionHasTheDocumentedDefaults) {
  Session session("id", "host");
  EXPECT_EQ(session.id, "id");
  EXPECT_EQ(session.host, "host");
  EXPECT_EQ(session.implicit_wait.InMicroseconds(), 0);
  // The timeouts are compared in microseconds: 300000000 is five minutes, and the script timeout
  // of 30000000 is 30 seconds.
  EXPECT_EQ(session.page_load_timeout.InMicroseconds(), 300000000);
  EXPECT_EQ(session.script_timeout.InMicroseconds(), 30000000);
  EXPECT_EQ(session.pressed_mouse_button, 5);
  EXPECT_FALSE(session.w3c || session.quit || session.detach || session.web_socket_requested);
  // With no frame entered the stack is empty, and the current frame id is then the empty string.
  EXPECT_EQ(session.GetCurrentFrameId(), "");
  EXPECT_FALSE(session.temp_dir.IsValid());
}

TEST_F(SessionTest, GetTargetWindowReportsWhyThereIsNone) {
  WebView* found = nullptr;
  ASSERT_TRUE(session_.GetTargetWindow(&found).IsOk());
  EXPECT_EQ(found, &web_view_);

  const struct {
    const char* name;
    bool has_browser;
    // The whole text is compared, cause included. In the second row the outer status gives "no
    // such window: target window already closed", and its cause follows after a newline and "from
    // ". The cause's own code, unknown error, shows only in that text, while code() stays
    // kNoSuchWindow.
    const char* message;
  } cases[] = {
      {"no browser", false, "no such window: no Velmora started in this session"},
      {"window gone", true, "no such window: target window already closed\nfrom unknown error: web view not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session("id", "host");
    // In the first row both the browser and the window are missing, and the message expected is
    // the one about the browser, so that check has to come before the lookup.
    if (c.has_browser) session.browser = std::make_unique<OneViewBrowser>(&web_view_);
    session.current_window = "closed-window";
    Status status = session.GetTargetWindow(&found);
    EXPECT_EQ(status.code(), kNoSuchWindow);
    EXPECT_EQ(status.message(), c.message);
  }
}

using FrameEntry = std::tuple<std::string, std::string, std::string>;

// Turns the stack into plain tuples of parent id, frame id and marker, outermost frame first, so
// that one equality check covers every field and the depth.
std::vector<FrameEntry> Entries(const std::vector<FrameInfo>& frame_stack) {
  std::vector<FrameEntry> entries;
  for (const FrameInfo& frame : frame_stack)
    entries.emplace_back(frame.parent_frame_id, frame.frame_id, frame.frame_marker);
  return entries;
}

TEST_F(SessionTest, FrameStackChangesAndTellsTheWebView) {
  const FrameEntry first{"", "f1", "m1"};
  // The parent "f1" is never passed to SwitchToSubFrame("f2", "m2"); the session has to take it
  // from the entry on top of the stack.
  const FrameEntry second{"f1", "f2", "m2"};
  const struct {
    const char* name;
    int initial_depth;
    std::function<void(Session*)> operation;
    std::vector<FrameEntry> stack;
    // An empty id stands for the top frame. Switching to the parent or to the top is expected to
    // tell the view even when the stack was already empty.
    const char* frame_told;
  } cases[] = {
      {"sub on empty", 0, [](Session* s) { s->SwitchToSubFrame("f1", "m1"); }, {first}, "f1"},
      {"sub on non-empty", 1, [](Session* s) { s->SwitchToSubFrame("f2", "m2"); }, {first, second}, "f2"},
      {"parent on empty", 0, [](Session* s) { s->SwitchToParentFrame(); }, {}, ""},
      {"parent on non-empty", 2, [](Session* s) { s->SwitchToParentFrame(); }, {first}, "f1"},
      {"top on empty", 0, [](Session* s) { s->SwitchToTopFrame(); }, {}, ""},
      {"top on non-empty", 2, [](Session* s) { s->SwitchToTopFrame(); }, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows run on the same fixture session and view, so both the stack and the recorded ids
    // are reset for each row. The starting entries go straight into the stack, without a switch
    // that would tell the view.
    session_.frame_stack.clear();
    if (c.initial_depth > 0) session_.frame_stack.emplace_back("", "f1", "m1");
    if (c.initial_depth > 1) session_.frame_stack.emplace_back("f1", "f2", "m2");
    web_view_.frames_told.clear();

    c.operation(&session_);

    EXPECT_EQ(Entries(session_.frame_stack), c.stack);
    EXPECT_EQ(session_.GetCurrentFrameId(), c.stack.empty() ? "" : std::get<1>(c.stack.back()));
    // Matching a single element also fails if the view is told twice.
    EXPECT_THAT(web_view_.frames_told, ElementsAre(c.frame_told));
  }
}

TEST_F(SessionTest, FrameStackChangesSilentlyWhenTheWindowIsGone) {
  session_.current_window = "closed-window";
  session_.SwitchToSubFrame("f1", "m1");
  session_.SwitchToSubFrame("f2", "m2");
  // Leaves f2 and returns to f1, showing that the stack keeps up through three switches although
  // no view can be found.
  session_.SwitchToParentFrame();
  EXPECT_EQ(Entries(session_.frame_stack), std::vector<FrameEntry>{FrameEntry("", "f1", "m1")});
  EXPECT_THAT(web_view_.frames_told, IsEmpty());
}

std::vector<std::string> LogTypes(const std::vector<SessionLog*>& logs) {
  std::vector<std::string> types;
  for (const SessionLog* log : logs) types.push_back(log->type());
  return types;
}

TEST(SessionLogsTest, AllLogsListTheDevToolsLogsThenTheDriverLog) {
  Session session("id", "host");
  for (const char* type : {"devtools", "performance", "browser"}) {
    session.logs.push_back(std::make_unique<SessionLog>(type, LogLevel::kAll));
  }
  // No driver log is set yet, so the list must leave it out; a null entry would be dereferenced in
  // LogTypes.
  EXPECT_THAT(LogTypes(session.GetAllLogs()), ElementsAre("devtools", "performance", "browser"));

  session.driver_log = std::make_unique<SessionLog>("driver", LogLevel::kAll);
  EXPECT_THAT(LogTypes(session.GetAllLogs()), ElementsAre("devtools", "performance", "browser", "driver"));
}

// Writes into the session's driver log when it is destroyed, as the browser's
// loggers may.
class LoggingOnQuitBrowser : public StubBrowser {
 public:
  // The session must outlive this browser and have its driver_log set by the time the browser is
  // destroyed, as the destructor uses both unchecked.
  explicit LoggingOnQuitBrowser(Session* session) : session_(session) {}
  ~LoggingOnQuitBrowser() override { session_->driver_log->AddEntry(LogLevel::kInfo, "browser gone"); }

 private:
  Session* const session_;
};

TEST(SessionLifetimeTest, BrowserIsDestroyedWhileTheLogsStillExist) {
  // AddressSanitizer reports the use of a destroyed log should the order
  // ever change.
  auto session = std::make_unique<Session>("id", "host");
  session->driver_log = std::make_unique<SessionLog>("driver", LogLevel::kAll);
  session->browser = std::make_unique<LoggingOnQuitBrowser>(session.get());
  session.reset();
}

TEST(CurrentSessionTest, BoundOnlyToTheThreadThatSetIt) {
  EXPECT_EQ(GetCurrentSession(), nullptr);
  Session session("id", "host");
  SetCurrentSession(&session);
  EXPECT_EQ(GetCurrentSession(), &session);

  // Starts out non-null, so the null seen afterwards must have been written by the other thread.
  // The join makes that write finish before the read.
  Session* seen_elsewhere = &session;
  std::thread([&seen_elsewhere] { seen_elsewhere = GetCurrentSession(); }).join();
  EXPECT_EQ(seen_elsewhere, nullptr);

  // Unbinds before the local session goes out of scope, so the thread isn't left with a dangling
  // pointer.
  SetCurrentSession(nullptr);
  EXPECT_EQ(GetCurrentSession(), nullptr);
}

// InitLogging changes process-wide state, so this runs in a forked child.
[[noreturn]] void LogWithBoundSessionAndExit() {
  const char* argv[] = {"velmoradriver", "--silent"};
  ostrel::CommandLine::Init(2, argv);
  // Exit code 2 tells a failed logging setup from code 1, which means wrong log contents.
  if (!InitLogging(9515)) std::exit(2);
  Session session("id", "host");
  session.driver_log = std::make_unique<SessionLog>("driver", LogLevel::kAll);
  SetCurrentSession(&session);
  LOG(WARNING) << "copied into the driver log";
  SetCurrentSession(nullptr);
  LOG(WARNING) << "not copied";

  std::unique_ptr<ostrel::ListValue> entries = session.driver_log->GetAndClearEntries();
  std::string message;
  // A size of exactly one proves that the second warning stayed out, and it is checked before
  // entry 0 is read. The text is searched for rather than compared, so a prefix added to the
  // message does no harm.
  const bool copied = entries->size() == 1 && entries->GetDictionary(0, nullptr) &&
                      (*entries)[0].GetDict().GetString("message", &message) &&
                      message.find("copied into the driver log") != std::string::npos;
  std::exit(copied ? 0 : 1);
}

TEST(CurrentSessionTest, LogHandlerWritesIntoTheBoundSessionsDriverLog) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(LogWithBoundSessionAndExit(), testing::ExitedWithCode(0), "");
}

TEST(InputCancelListEntryTest, HoldsAReleaseCopyOfTheFirstEventGiven) {
  KeyEvent key_down;
  key_down.type = kKeyDownEventType;
  key_down.key = "a";
  MouseEvent mouse_down(kPressedMouseEventType, kLeftMouseButton, 3, 4, 0, 1, 1);
  TouchEvent touch_start(kTouchStart, 5, 6);

  InputCancelListEntry key_entry("keys", nullptr, nullptr, &key_down);
  ASSERT_TRUE(key_entry.key_event);
  EXPECT_EQ(key_entry.key_event->type, kKeyUpEventType);
  EXPECT_EQ(key_entry.key_event->key, "a");
  EXPECT_EQ(key_down.type, kKeyDownEventType);
  EXPECT_EQ(key_entry.source_id, "keys");

  // All three events are given here, and the mouse event wins over touch and key.
  InputCancelListEntry mouse_entry("mouse", &mouse_down, &touch_start, &key_down);
  ASSERT_TRUE(mouse_entry.mouse_event);
  EXPECT_EQ(mouse_entry.mouse_event->type, kReleasedMouseEventType);
  EXPECT_EQ(mouse_entry.mouse_event->x, 3);
  EXPECT_FALSE(mouse_entry.touch_event || mouse_entry.key_event);
  EXPECT_EQ(mouse_down.type, kPressedMouseEventType);

  std::vector<InputCancelListEntry> cancel_list;
  cancel_list.emplace_back("touch", nullptr, &touch_start, nullptr);
  // Growing the vector may relocate the touch entry while the key entry is moved in, so the checks
  // below also show that both keep their events. key_entry must not be read after this.
  cancel_list.push_back(std::move(key_entry));
  ASSERT_TRUE(cancel_list[0].touch_event);
  EXPECT_EQ(cancel_list[0].touch_event->type, kTouchEnd);
  EXPECT_EQ(touch_start.type, kTouchStart);
  ASSERT_TRUE(cancel_list[1].key_event);
  EXPECT_EQ(cancel_list[1].key_event->type, kKeyUpEventType);
}

}  // namespace
