// The dialog commands and the window-command wrapper against the dialogs of a
// real page.

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/one_view_browser.h"
#include "tests/support/browser_page.h"
#include "velmoradriver/alert_commands.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_commands.h"

namespace {

// Drives a real page through a session whose browser offers just the view opened in SetUp. Page
// scripts go through ExecuteWindowCommand and dialog commands through ExecuteAlertCommand, so both
// wrappers act on the same dialog state.
class DialogBrowserTest : public testing::Test {
 protected:
  DialogBrowserTest() : session_("id", "host") {}

  void SetUp() override {
    ASSERT_TRUE(browser_page_.Start());
    web_view_ = browser_page_.OpenPage();
    ASSERT_TRUE(web_view_);
    // The browser gets a raw pointer; web_view_ remains the owner and has to outlive it.
    session_.browser = std::make_unique<OneViewBrowser>(web_view_.get());
    session_.current_window = web_view_->GetId();
    session_.w3c = true;
    // Makes a window command that meets an open dialog close it as dismissed and also report it as
    // an error.
    session_.unhandled_prompt_behavior = "dismiss and notify";
  }

  // Drops the holder of the raw view pointer while the view still exists.
  void TearDown() override { session_.browser.reset(); }

  // Runs `expression` in the page as a window command.
  Status Evaluate(const std::string& expression, std::unique_ptr<ostrel::Value>* result) {
    // Capturing by reference is enough because `expression` outlives this local command.
    WindowCommand command = [&expression](Session*, WebView* web_view, const ostrel::DictionaryValue&,
                                          std::unique_ptr<ostrel::Value>* value,
                                          Timeout*) { return web_view->EvaluateScript("", expression, false, value); };
    return ExecuteWindowCommand(command, &session_, ostrel::DictionaryValue(), result);
  }

  // Opens a dialog whose answer the page keeps in window.answer; the script
  // ends when the dialog opens.
  void Open(const std::string& call) {
    std::unique_ptr<ostrel::Value> ignored;
    Status status = Evaluate("window.answer = " + call, &ignored);
    // A failed ASSERT leaves only this helper, so the calling test carries on after it.
    ASSERT_TRUE(status.IsOk()) << status.message();
  }

  std::unique_ptr<ostrel::Value> Answer() {
    std::unique_ptr<ostrel::Value> answer;
    Status status = Evaluate("window.answer", &answer);
    EXPECT_TRUE(status.IsOk()) << status.message();
    // The fallback equals none of the expected answers, so a missing result shows up as a failed
    // comparison and not as a null dereference.
    return answer ? std::move(answer) : std::make_unique<ostrel::Value>("no answer");
  }

  Status Alert(const AlertCommand& command, const ostrel::DictionaryValue& params = ostrel::DictionaryValue()) {
    // Clears the previous result so that a check can't pass on a stale value.
    value_.reset();
    return ExecuteAlertCommand(command, &session_, params, &value_);
  }

  BrowserPage browser_page_;
  std::unique_ptr<WebViewImpl> web_view_;
  Session session_;
  std::unique_ptr<ostrel::Value> value_;
};

// Each row opens a dialog, reads it, optionally types and then answers it. The prompt accepted
// without text returns its own "default", while the dismissed one returns null although "typed"
// was sent before.
TEST_F(DialogBrowserTest, EachKindIsReadAndAnswered) {
  ostrel::DictionaryValue typed;
  typed.SetString("text", "typed");
  const struct {
    const char* call;
    bool accept;
    bool send_text;
    ostrel::Value answer;
  } cases[] = {
      {"alert('note')", true, false, ostrel::Value()},
      {"confirm('note')", true, false, ostrel::Value(true)},
      {"confirm('note')", false, false, ostrel::Value(false)},
      {"prompt('note', 'default')", true, true, ostrel::Value("typed")},
      {"prompt('note', 'default')", true, false, ostrel::Value("default")},
      {"prompt('note', 'default')", false, true, ostrel::Value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.call << (c.accept ? " accepted" : " dismissed")
                                    << (c.send_text ? " with text" : ""));
    Open(c.call);
    ASSERT_TRUE(Alert(ExecuteIsAlertOpen).IsOk());
    EXPECT_EQ(*value_, ostrel::Value(true));
    ASSERT_TRUE(Alert(ExecuteGetAlertMessage).IsOk());
    EXPECT_EQ(*value_, ostrel::Value("note"));
    if (c.send_text) {
      ASSERT_TRUE(Alert(ExecuteSetAlertPrompt, typed).IsOk());
    }
    ASSERT_TRUE(Alert(c.accept ? ExecuteAcceptAlert : ExecuteDismissAlert).IsOk());
    EXPECT_EQ(*Answer(), c.answer);
  }
  // The last answer closed the dialog, so reading or accepting has nothing left to act on.
  ASSERT_TRUE(Alert(ExecuteIsAlertOpen).IsOk());
  EXPECT_EQ(*value_, ostrel::Value(false));
  EXPECT_EQ(Alert(ExecuteGetAlertMessage).code(), kNoSuchAlert);
  EXPECT_EQ(Alert(ExecuteAcceptAlert).code(), kNoSuchAlert);
}

// The refusal leaves the alert open, which is why the accept afterwards still succeeds.
TEST_F(DialogBrowserTest, TextIsRefusedByAnAlert) {
  ostrel::DictionaryValue typed;
  typed.SetString("text", "typed");
  Open("alert('note')");
  EXPECT_EQ(Alert(ExecuteSetAlertPrompt, typed).code(), kElementNotInteractable);
  EXPECT_TRUE(Alert(ExecuteAcceptAlert).IsOk());
}

// The second script finds the confirm still open. Its error carries the dialog text, and the page
// sees false, the result of a dismissed confirm. Answer can run afterwards because the dialog is
// gone by then.
TEST_F(DialogBrowserTest, UnexpectedDialogIsDismissedAndReported) {
  Open("confirm('unexpected')");
  std::unique_ptr<ostrel::Value> ignored;
  Status status = Evaluate("1", &ignored);
  EXPECT_EQ(status.code(), kUnexpectedAlertOpen);
  EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : unexpected}");
  EXPECT_EQ(*Answer(), ostrel::Value(false));
}

}  // namespace
