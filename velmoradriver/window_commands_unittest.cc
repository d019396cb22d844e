
/*
 * Tests how ExecuteWindowCommand wraps a window handler in dialog handling, navigation waits,
 * retries and deadlines. WindowFixture holds a session on a fake browser, and ScriptedCommand
 * plays the handler. A test first tells the fake web view what its connection, waits and
 * pending-navigation queries will answer, then calls Execute. Afterwards it checks the returned
 * status, the frames the handler ran in, and the waits or dialog answers the fake recorded.
 */
#include "velmoradriver/window_commands.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/dialog_web_view.h"
#include "tests/fakes/windows_browser.h"
#include "velmoradriver/net/command_timeout.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Answers the statuses given in turn and records the frame each run saw.
class ScriptedCommand {
 public:
  explicit ScriptedCommand(std::vector<Status> results) : results_(std::move(results)) {}

  // The returned handler holds `this`, so the ScriptedCommand must outlive its use. The run count
  // carries over between Execute calls: a second call with the same object goes on with the next
  // status, not the first.
  WindowCommand Bind() {
    return [this](Session* session, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>* value,
                  Timeout* timeout) {
      frames_seen.push_back(session->GetCurrentFrameId());
      // Called while the handler is still in progress, so a test can change the deadline before
      // the scripted status is returned.
      if (on_run) on_run(timeout);
      *value = std::make_unique<ostrel::Value>("handler's value");
      // The frame was pushed above, so the first run has index 0. With one scripted status, run 0
      // answers it and run 1 answers kOk, which is how a retry that succeeds is scripted.
      const size_t run = frames_seen.size() - 1;
      return run < results_.size() ? results_[run] : Status(kOk);
    };
  }

  std::vector<std::string> frames_seen;
  std::function<void(Timeout*)> on_run;

 private:
  std::vector<Status> results_;
};

// A W3C session whose one window is a DialogWebView.
struct WindowFixture {
  WindowFixture() : session_("id", "host") {
    auto browser = std::make_unique<WindowsBrowser>();
    // Taken before the move below leaves `browser` null. Moving the unique_ptr does not relocate
    // the browser, so the pointer stays usable.
    web_view_ = browser->AddWindow("window-1");
    session_.browser = std::move(browser);
    session_.current_window = "window-1";
    session_.w3c = true;
    session_.page_load_timeout = ostrel::TimeDelta::FromSeconds(5);
  }

  Status Execute(ScriptedCommand* command) {
    return ExecuteWindowCommand(command->Bind(), &session_, ostrel::DictionaryValue(), &value_);
  }

  Session session_;
  DialogWebView* web_view_;
  std::unique_ptr<ostrel::Value> value_;
};

// WindowFixture is kept apart from testing::Test so that table tests can build a fresh one per row
// inside a single test body.
class ExecuteWindowCommandTest : public testing::Test, public WindowFixture {};

TEST_F(ExecuteWindowCommandTest, FailuresBeforeTheCommandAreReturnedUnchanged) {
  ScriptedCommand command({});
  session_.current_window = "closed";
  EXPECT_EQ(Execute(&command).code(), kNoSuchWindow);

  session_.current_window = "window-1";
  web_view_->connect_status = Status(kDisconnected, "socket closed");
  EXPECT_EQ(Execute(&command).message(), "disconnected: socket closed");
  // Covers both calls above: the handler ran in neither.
  EXPECT_THAT(command.frames_seen, IsEmpty());
}

TEST_F(ExecuteWindowCommandTest, OpenDialogIsHandledAsThePromptBehaviourSays) {
  const struct {
    const char* behavior;
    bool w3c;
    // When none, the dialog's own default text goes with the answer. Text that is set is sent on
    // dismiss as well as on accept.
    std::optional<std::string> prompt_text;
    // "accept", "dismiss" or "" for no answer sent.
    const char* answer;
    // Expected prompt text sent with the answer.
    const char* sent_text;
    // Answering the dialog is not enough for the handler to run: "accept" runs it in a W3C
    // session, but the legacy row and the "and notify" rows answer the dialog and still report it
    // as an error.
    bool runs;
  } cases[] = {
      {"accept", true, "typed", "accept", "typed", true},
      {"accept", true, std::nullopt, "accept", "default", true},
      {"dismiss", true, "typed", "dismiss", "typed", true},
      {"accept and notify", true, std::nullopt, "accept", "default", false},
      {"dismiss and notify", true, std::nullopt, "dismiss", "default", false},
      {"ignore", true, "typed", "", "", false},
      {"", true, std::nullopt, "", "", true},
      {"unknown", true, std::nullopt, "", "", true},
      {"accept", false, std::nullopt, "accept", "default", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.behavior) + (c.w3c ? " w3c" : " legacy"));
    // The open dialog and the recorded answers live in the web view, so a shared one would carry
    // one row's outcome into the next.
    WindowFixture fresh;
    fresh.session_.unhandled_prompt_behavior = c.behavior;
    fresh.session_.w3c = c.w3c;
    fresh.session_.prompt_text = c.prompt_text;
    fresh.web_view_->OpenDialog("prompt", "hi", "default");
    ScriptedCommand command({});

    Status status = fresh.Execute(&command);

    EXPECT_EQ(command.frames_seen.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_TRUE(status.IsOk()) << status.message();
    } else {
      EXPECT_EQ(status.code(), kUnexpectedAlertOpen);
      EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : hi}");
    }
    const auto answers = fresh.web_view_->DialogAnswers();
    // The dialog must still be open even for "" and "unknown", where the handler ran.
    if (std::string(c.answer).empty()) {
      EXPECT_THAT(answers, IsEmpty());
      EXPECT_TRUE(fresh.web_view_->GetJavaScriptDialogManager()->IsDialogOpen());
      continue;
    }
    // Stops the test here on a mismatch, since answers[0] is read below.
    ASSERT_EQ(answers.size(), 1u);
    ostrel::DictionaryValue expected;
    expected.SetBoolean("accept", std::string(c.answer) == "accept");
    expected.SetString("promptText", c.sent_text);
    EXPECT_EQ(*answers[0], expected);
    EXPECT_FALSE(fresh.web_view_->GetJavaScriptDialogManager()->IsDialogOpen());
  }
}

// Three attempts are the limit. With time left, a timeout or a lost context is retried. A detached
// target is retried on a non-blocking page, but on a blocking one, like kNoSuchElement, only when
// a navigation is pending.
TEST_F(ExecuteWindowCommandTest, RetriesWhatANavigationCanExplain) {
  const Status timeout(kTimeout, "slow");
  const Status no_context(kNoSuchExecutionContext);
  const Status detached(kUnknownError, "Inspected target navigated or closed");
  const Status other(kNoSuchElement);
  const struct {
    const char* name;
    std::vector<Status> results;
    bool non_blocking;
    // Answers for the pending-navigation queries. A {false} leaves the first failure as the result
    // after one run.
    std::vector<bool> pending;
    size_t runs;
    StatusCode code;
  } cases[] = {
      {"timeout thrice", {timeout, timeout, timeout}, false, {}, 3, kTimeout},
      {"context lost once", {no_context}, false, {}, 2, kOk},
      {"detached target, non-blocking page", {detached}, true, {}, 2, kOk},
      {"detached target, blocking page, nothing pending", {detached}, false, {false}, 1, kUnknownError},
      {"detached target, blocking page, navigation pending", {detached}, false, {true}, 2, kOk},
      {"other error, nothing pending", {other}, false, {false}, 1, kNoSuchElement},
      {"other error, always pending", {other, other, other}, false, {true, true, true}, 3, kNoSuchElement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture fresh;
    fresh.web_view_->non_blocking = c.non_blocking;
    fresh.web_view_->pending_navigation_answers.assign(c.pending.begin(), c.pending.end());
    ScriptedCommand command(c.results);
    EXPECT_EQ(fresh.Execute(&command).code(), c.code);
    EXPECT_EQ(command.frames_seen.size(), c.runs);
  }
}

TEST_F(ExecuteWindowCommandTest, LastAttemptRunsInTheTopFrame) {
  session_.frame_stack.emplace_back("", "frame-1", "marker-1");
  ScriptedCommand command({Status(kTimeout), Status(kTimeout), Status(kTimeout)});
  EXPECT_EQ(Execute(&command).code(), kTimeout);
  // The first two attempts keep the session's frame; the last falls back to the top frame, whose
  // id is empty.
  EXPECT_THAT(command.frames_seen, ElementsAre("frame-1", "frame-1", ""));
  std::vector<std::string> waited_frames;
  for (const auto& wait : web_view_->navigation_waits) waited_frames.push_back(wait.frame);
  // One wait precedes each of the three attempts, and a fourth follows the last, already in the
  // top frame.
  EXPECT_THAT(waited_frames, ElementsAre("frame-1", "frame-1", "", ""));
}

TEST_F(ExecuteWindowCommandTest, FailedPendingNavigationQueryEndsTheCommand) {
  web_view_->pending_navigation_status = Status(kDisconnected, "gone");
  ScriptedCommand command({Status(kNoSuchElement)});
  // The query's failure replaces the handler's kNoSuchElement.
  EXPECT_EQ(Execute(&command).message(), "disconnected: gone");
  EXPECT_EQ(command.frames_seen.size(), 1u);
  // This is the wait before the attempt; the failed query ends the command without the closing
  // wait.
  EXPECT_EQ(web_view_->navigation_waits.size(), 1u);
}

TEST_F(ExecuteWindowCommandTest, ACommandPastItsDeadlineAnswersItsOwnFailureAtOnce) {
  // The probe for navigations ran out of time: it says nothing of the page.
  web_view_->pending_navigation_status = Status(kTimeout, "probe ran out");
  // Unlike the kDisconnected query in the test above, a query that times out does not replace the
  // handler's failure.
  ScriptedCommand script({Status(kScriptTimeout)});
  EXPECT_EQ(Execute(&script).code(), kScriptTimeout);
  EXPECT_EQ(script.frames_seen.size(), 1u);

  // A timeout is not tried again, and the frame stays.
  WindowFixture fresh;
  fresh.session_.frame_stack.emplace_back("", "frame-1", "marker-1");
  ScriptedCommand timed_out({Status(kTimeout), Status(kTimeout), Status(kTimeout)});
  // A default TimeDelta leaves the handler no time, so its kTimeout comes after the deadline. With
  // time left, the same script runs three times and ends in the top frame.
  timed_out.on_run = [](Timeout* timeout) { timeout->SetDuration(ostrel::TimeDelta()); };
  EXPECT_EQ(fresh.Execute(&timed_out).code(), kTimeout);
  EXPECT_THAT(timed_out.frames_seen, ElementsAre("frame-1"));
  EXPECT_EQ(fresh.session_.GetCurrentFrameId(), "frame-1");
}

TEST_F(ExecuteWindowCommandTest, TheHandlersDeadlineBecomesTheDeadlineOfEveryWait) {
  const Timeout page_load(ostrel::TimeDelta::FromSeconds(5));
  // Puts an outer timeout in force around the command. `page_load` is declared first so that it
  // outlives this scope.
  ScopedCommandTimeout session_command(&page_load);
  ScriptedCommand command({});
  std::vector<const Timeout*> seen;
  command.on_run = [&](Timeout* timeout) {
    seen.push_back(ScopedCommandTimeout::Current());
    timeout->SetDuration(ostrel::TimeDelta::FromSeconds(1));
    // SetDuration is what makes the handler's timeout the current one; until then Current() still
    // gives the outer timeout.
    seen.push_back(ScopedCommandTimeout::Current());
    seen.push_back(timeout);
  };
  EXPECT_TRUE(Execute(&command).IsOk());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], &page_load);
  // Only addresses are compared, so this does not depend on the handler's timeout still existing
  // after Execute.
  EXPECT_EQ(seen[1], seen[2]);
  EXPECT_EQ(ScopedCommandTimeout::Current(), &page_load);
}

TEST_F(ExecuteWindowCommandTest, NavigationWaitsSurroundTheCommandWithinItsDeadline) {
  ScriptedCommand command({});
  command.on_run = [](Timeout* timeout) { timeout->SetDuration(ostrel::TimeDelta::FromSeconds(1)); };
  EXPECT_TRUE(Execute(&command).IsOk());
  ASSERT_EQ(web_view_->navigation_waits.size(), 2u);
  const auto& before = web_view_->navigation_waits[0];
  const auto& after = web_view_->navigation_waits[1];
  // The handler has not yet set its deadline, so this wait gets the whole page_load_timeout of the
  // fixture.
  EXPECT_EQ(before.duration, ostrel::TimeDelta::FromSeconds(5));
  // An upper bound rather than an exact value, because part of the handler's one second may be
  // spent before this wait starts.
  EXPECT_LE(after.duration, ostrel::TimeDelta::FromSeconds(1));
  EXPECT_TRUE(before.stop_load_on_timeout && after.stop_load_on_timeout);
}

TEST_F(ExecuteWindowCommandTest, NavigationWaitFailures) {
  // Before an attempt: returned at once, dropping the attempt's failure.
  ScriptedCommand first({Status(kTimeout)});
  // Results go to the waits in order: the first before attempt one, the second before the retry
  // that kTimeout calls for. That retry never runs, hence one frame seen.
  web_view_->navigation_wait_results = {Status(kOk), Status(kDisconnected, "wait failed")};
  EXPECT_EQ(Execute(&first).message(), "disconnected: wait failed");
  EXPECT_EQ(first.frames_seen.size(), 1u);

  // After a success: the wait's failure answers, unless a dialog opened.
  const struct {
    Status wait;
    StatusCode code;
  } cases[] = {{Status(kTimeout), kTimeout}, {Status(kUnexpectedAlertOpen), kOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait.message());
    WindowFixture fresh;
    // The same positions as above, but here the handler succeeds, so the second result belongs to
    // the closing wait.
    fresh.web_view_->navigation_wait_results = {Status(kOk), c.wait};
    ScriptedCommand command({});
    EXPECT_EQ(fresh.Execute(&command).code(), c.code);
  }
}

TEST_F(ExecuteWindowCommandTest, DialogStatusesOfTheCommand) {
  // A dialog that opened while the command waited does not fail it.
  ScriptedCommand opened({Status(kUnexpectedAlertOpen)});
  // No dialog was opened beforehand, so the status turns into success and the value set by the
  // handler must survive.
  EXPECT_TRUE(Execute(&opened).IsOk());
  ASSERT_TRUE(value_);
  EXPECT_EQ(*value_, ostrel::Value("handler's value"));

  // A dialog that blocked the command's work is reported as open, with its
  // text where the client reads it.
  ScriptedCommand blocked({Status(kUnexpectedAlertOpenInternal, "{Alert text : resized}")});
  // The internal code must not reach the client: it becomes kUnexpectedAlertOpen with the text
  // kept.
  Status status = Execute(&blocked);
  EXPECT_EQ(status.code(), kUnexpectedAlertOpen);
  EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : resized}");

  // A dialog left open (an unrecognised behaviour) kept the command from
  // running: that is no success.
  web_view_->OpenDialog("alert", "left open");
  // The same code as in the first case, but a dialog was already open before the handler ran, so
  // the failure stands.
  ScriptedCommand refused({Status(kUnexpectedAlertOpen, "{Alert text : left open}")});
  status = Execute(&refused);
  EXPECT_EQ(status.code(), kUnexpectedAlertOpen);
  EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : left open}");
}

}  // namespace
