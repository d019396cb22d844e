/*
 * Tests the dialog handlers through ExecuteAlertCommand with a fake view in place of a page. Each
 * test opens dialogs on the fake, runs handlers against the session, and checks the returned
 * status, the value or the answers the fake recorded. Prompt text lives in the session between
 * commands, so several tests look at it directly. The wrapper's own steps are covered too: finding
 * the window, connecting to it and waiting for navigation before the handler runs.
 */
#include "velmoradriver/alert_commands.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/dialog_web_view.h"
#include "tests/fakes/windows_browser.h"
#include "velmoradriver/session.h"

namespace {

using ::testing::IsEmpty;

// Sets up a W3C session with a single window, "window-1", which is also the current one.
class AlertCommandsTest : public testing::Test {
 protected:
  AlertCommandsTest() : session_("id", "host") {
    auto browser = std::make_unique<WindowsBrowser>();
    // Only a borrowed pointer: the window belongs to the browser, which moves into session_ below
    // and keeps the view alive.
    web_view_ = browser->AddWindow("window-1");
    session_.browser = std::move(browser);
    session_.current_window = "window-1";
    session_.w3c = true;
  }

  // Sends the handler through the wrapper and not straight to the view, so the window lookup and
  // the navigation wait take part in each test.
  Status Run(Status (*handler)(Session*, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*),
             const ostrel::DictionaryValue& params = ostrel::DictionaryValue()) {
    value_.reset();
    return ExecuteAlertCommand(handler, &session_, params, &value_);
  }

  static ostrel::DictionaryValue TextParams(const char* text) {
    ostrel::DictionaryValue params;
    params.SetString("text", text);
    return params;
  }

  // The prompt text sent with each dialog answer so far.
  std::vector<std::string> SentPromptTexts() const {
    // Built in the order of the recorded answers, so an entry has the same index here as in
    // DialogAnswers.
    std::vector<std::string> texts;
    for (const ostrel::DictionaryValue* answer : web_view_->DialogAnswers()) {
      std::string text;
      answer->GetString("promptText", &text);
      texts.push_back(text);
    }
    return texts;
  }

  Session session_;
  DialogWebView* web_view_;
  std::unique_ptr<ostrel::Value> value_;
};

// Asking whether a dialog is open succeeds with false; the commands that need one fail with
// kNoSuchAlert, even when valid text is supplied.
TEST_F(AlertCommandsTest, WithoutADialog) {
  ASSERT_TRUE(Run(ExecuteIsAlertOpen).IsOk());
  EXPECT_EQ(*value_, ostrel::Value(false));
  EXPECT_EQ(Run(ExecuteGetAlertMessage).code(), kNoSuchAlert);
  EXPECT_EQ(Run(ExecuteSetAlertPrompt, TextParams("x")).code(), kNoSuchAlert);
  EXPECT_EQ(Run(ExecuteAcceptAlert).code(), kNoSuchAlert);
  EXPECT_EQ(Run(ExecuteDismissAlert).code(), kNoSuchAlert);
}

// The dialog opens before any command has run, and the first command must already know about it.
TEST_F(AlertCommandsTest, DialogReceivedBeforeTheCommandIsSeen) {
  web_view_->OpenDialog("alert", "hello");
  ASSERT_TRUE(Run(ExecuteIsAlertOpen).IsOk());
  EXPECT_EQ(*value_, ostrel::Value(true));
  ASSERT_TRUE(Run(ExecuteGetAlertMessage).IsOk());
  EXPECT_EQ(*value_, ostrel::Value("hello"));
}

// "second" replaces "first" before the accept sends it. "third" goes out even with a dismiss. The
// last prompt gets no text of its own, so its answer carries "default"; a leftover "third" there
// would mean that the session text had not been cleared.
TEST_F(AlertCommandsTest, PromptTextAnswersTheNextAcceptOrDismissOnly) {
  web_view_->OpenDialog("prompt", "name?", "default");
  ASSERT_TRUE(Run(ExecuteSetAlertPrompt, TextParams("first")).IsOk());
  ASSERT_TRUE(Run(ExecuteSetAlertPrompt, TextParams("second")).IsOk());
  ASSERT_TRUE(Run(ExecuteAcceptAlert).IsOk());
  EXPECT_FALSE(session_.prompt_text);

  web_view_->OpenDialog("prompt", "again?", "default");
  ASSERT_TRUE(Run(ExecuteSetAlertPrompt, TextParams("third")).IsOk());
  ASSERT_TRUE(Run(ExecuteDismissAlert).IsOk());
  EXPECT_FALSE(session_.prompt_text);

  web_view_->OpenDialog("prompt", "once more?", "default");
  ASSERT_TRUE(Run(ExecuteAcceptAlert).IsOk());

  EXPECT_EQ(SentPromptTexts(), (std::vector<std::string>{"second", "third", "default"}));
  const auto answers = web_view_->DialogAnswers();
  bool accepted[3];
  for (size_t i = 0; i < 3; ++i) answers[i]->GetBoolean("accept", &accepted[i]);
  EXPECT_TRUE(accepted[0] && !accepted[1] && accepted[2]);
}

// The text must go even when the browser refuses the answer, or it would be sent to a later
// prompt. Two refusals are queued, so a second attempt at answering would be refused as well.
TEST_F(AlertCommandsTest, FailedAnswerStillClearsThePromptText) {
  web_view_->OpenDialog("prompt", "name?");
  session_.prompt_text = "typed";
  web_view_->client().AddResponse("Page.handleJavaScriptDialog", Status(kUnknownError, "refused"));
  web_view_->client().AddResponse("Page.handleJavaScriptDialog", Status(kUnknownError, "refused"));
  EXPECT_EQ(Run(ExecuteAcceptAlert).code(), kUnknownError);
  EXPECT_FALSE(session_.prompt_text);
}

// The error code depends on the dialog type: alert and confirm give kElementNotInteractable,
// beforeunload gives kUnsupportedOperation. None of them may leave text in the session.
TEST_F(AlertCommandsTest, SetAlertPromptChecksTheTextAndTheDialogType) {
  const struct {
    const char* type;
    StatusCode code;
    const char* message;
  } cases[] = {
      {"alert", kElementNotInteractable, "element not interactable: User dialog does not have a text box input field."},
      {"confirm", kElementNotInteractable,
       "element not interactable: User dialog does not have a text box input field."},
      {"beforeunload", kUnsupportedOperation, "unsupported operation: Text can only be sent to window.prompt dialogs."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    web_view_->OpenDialog(c.type, "message");
    Status status = Run(ExecuteSetAlertPrompt, TextParams("x"));
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_FALSE(session_.prompt_text);
    // Closes the dialog so that the next row starts with only its own.
    ASSERT_TRUE(Run(ExecuteDismissAlert).IsOk());
  }

  web_view_->OpenDialog("prompt", "message");
  ostrel::DictionaryValue missing;
  // A number under "text" is refused with the same message as a missing entry; it is not converted
  // to a string.
  ostrel::DictionaryValue not_a_string;
  not_a_string.SetInteger("text", 1);
  for (const ostrel::DictionaryValue* params : {&missing, &not_a_string}) {
    Status status = Run(ExecuteSetAlertPrompt, *params);
    EXPECT_EQ(status.message(), "invalid argument: missing or invalid 'text'");
  }
}

// A wait that ends with kUnexpectedAlertOpen is expected here, since the dialog itself blocks the
// page, and the accept goes ahead. Another failure, such as kTimeout, is returned to the caller.
TEST_F(AlertCommandsTest, NavigationWaitBlockedByTheDialogDoesNotStopTheCommand) {
  // Distinct values for the timeout and the frame, to be found again in the recorded wait.
  session_.page_load_timeout = ostrel::TimeDelta::FromSeconds(7);
  session_.frame_stack.emplace_back("", "frame-1", "marker-1");
  web_view_->OpenDialog("alert", "hello");
  web_view_->navigation_wait_results = {Status(kUnexpectedAlertOpen)};
  ASSERT_TRUE(Run(ExecuteAcceptAlert).IsOk());
  ASSERT_EQ(web_view_->navigation_waits.size(), 1u);
  EXPECT_EQ(web_view_->navigation_waits[0].frame, "frame-1");
  EXPECT_EQ(web_view_->navigation_waits[0].duration, ostrel::TimeDelta::FromSeconds(7));
  EXPECT_TRUE(web_view_->navigation_waits[0].stop_load_on_timeout);

  web_view_->OpenDialog("alert", "hello");
  web_view_->navigation_wait_results = {Status(kTimeout, "load")};
  EXPECT_EQ(Run(ExecuteAcceptAlert).code(), kTimeout);
  // Still the one answer from the first accept: the timeout ended the second command before its
  // handler could answer.
  EXPECT_EQ(web_view_->DialogAnswers().size(), 1u);
}

// A missing window and a failed connection are both reported before the navigation wait, so no
// wait is recorded.
TEST_F(AlertCommandsTest, WindowGoneOrUnreachable) {
  session_.current_window = "closed";
  EXPECT_EQ(Run(ExecuteIsAlertOpen).code(), kNoSuchWindow);
  session_.current_window = "window-1";
  web_view_->connect_status = Status(kDisconnected);
  EXPECT_EQ(Run(ExecuteIsAlertOpen).code(), kDisconnected);
  EXPECT_THAT(web_view_->navigation_waits, IsEmpty());
}

}  // namespace
