/*
 * Runs the navigation handlers against a fake page and a fake browser, with a session that already
 * points into a child frame. The fixture passes the same session, view and result slot to each
 * handler; the fakes record what reached them, and the tests compare those records with the
 * returned status, the answer and the session's frame. State lasts from one run to the next within
 * a test, so a loop has to reset whatever an earlier run would blur.
 */
#include "velmoradriver/navigation_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/window.h"
#include "velmoradriver/ids.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// A page whose navigations answer `navigation_status` and are recorded with
// the budget they were given, and whose document reports `document_url`.
class NavigatingWebView : public StubWebView {
 public:
  NavigatingWebView() : StubWebView("view") {}

  Status Load(const std::string& url, const Timeout* timeout) override { return Record("load " + url, timeout); }
  Status Reload(const Timeout* timeout) override { return Record("reload", timeout); }
  Status TraverseHistory(int delta, const Timeout* timeout) override {
    return Record("history " + std::to_string(delta), timeout);
  }
  Status Freeze(const Timeout* timeout) override { return Record("freeze", timeout); }
  Status Resume(const Timeout* timeout) override { return Record("resume", timeout); }
  // Differs from `document_url`, so a test can tell which of the two sources a handler answered
  // from.
  Status GetUrl(std::string* url) override {
    *url = "http://127.0.0.1/failed";
    return Status(kOk);
  }
  Status CallFunction(const std::string& frame, const std::string& /*function*/, const ostrel::ListValue& /*args*/,
                      std::unique_ptr<ostrel::Value>* result) override {
    // An empty entry stands for the top-level document; the list shows, in order, where each
    // script call was aimed.
    frames.push_back(frame);
    *result = document_url.Clone();
    return Status(kOk);
  }

  Status navigation_status{kOk};
  ostrel::Value document_url{"http://127.0.0.1/page"};
  std::vector<std::string> calls;
  std::vector<std::string> frames;
  // Holds the budget of the latest recorded call only.
  ostrel::TimeDelta budget;

 private:
  // Notes the call before answering, so a run that fails still leaves an entry in `calls`.
  Status Record(const std::string& call, const Timeout* timeout) {
    calls.push_back(call);
    // Reads through the pointer without a null check, so a handler under test must pass a timeout.
    budget = timeout->GetDuration();
    return navigation_status;
  }
};

class NewWindowBrowser : public StubBrowser {
 public:
  Status NewWindow(const std::string& target_id, WindowType type, std::string* new_window_id) override {
    opened_from = target_id;
    opened_type = type;
    *new_window_id = "NEW";
    return Status(kOk);
  }

  std::string opened_from;
  // Starts as the type the first cases do not expect, so a handler that never reaches NewWindow
  // fails the comparison.
  WindowType opened_type = WindowType::kWindow;
};

class NavigationCommandsTest : public testing::Test {
 protected:
  NavigationCommandsTest() : session_("id", "host") {
    session_.page_load_timeout = ostrel::TimeDelta::FromSeconds(7);
    // Every test starts inside "child", which makes it visible whether a handler leaves, keeps or
    // ignores the selected frame.
    session_.frame_stack.emplace_back("", "child", "marker");
  }

  Status Run(decltype(&ExecuteNavigate) command, const ostrel::DictionaryValue& params) {
    // Built without a duration, so the seven seconds the view records can only come from the
    // session's page load timeout.
    Timeout timeout;
    return command(&session_, &view_, params, &value_, &timeout);
  }

  Session session_;
  NavigatingWebView view_;
  std::unique_ptr<ostrel::Value> value_;
};

TEST_F(NavigationCommandsTest, NavigationsRunUnderThePageLoadTimeoutAndOnlySuccessLeavesTheFrame) {
  ostrel::DictionaryValue url;
  url.SetString("url", "http://127.0.0.1/next");
  const struct {
    decltype(&ExecuteNavigate) command;
    // Some rows bind this reference to a temporary dictionary. Brace initialization of the
    // aggregate extends that temporary's life to the life of the array; a constructor taking the
    // reference would not.
    const ostrel::DictionaryValue& params;
    const char* call;
  } kCases[] = {
      {&ExecuteNavigate, url, "load http://127.0.0.1/next"},
      {&ExecuteGoBack, ostrel::DictionaryValue(), "history -1"},
      {&ExecuteGoForward, ostrel::DictionaryValue(), "history 1"},
      {&ExecuteRefresh, ostrel::DictionaryValue(), "reload"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.call);
    // The case before ended at the top-level document, so the child frame is put back before the
    // failing run.
    session_.frame_stack.assign(1, FrameInfo("", "child", "marker"));
    view_.navigation_status = Status(kTimeout, "page load");
    EXPECT_EQ(Run(c.command, c.params).code(), kTimeout);
    EXPECT_EQ(session_.GetCurrentFrameId(), "child");

    view_.navigation_status = Status(kOk);
    // The failed run was recorded too; without clearing, the list would hold the same call twice.
    view_.calls.clear();
    EXPECT_TRUE(Run(c.command, c.params).IsOk());
    EXPECT_EQ(view_.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(view_.budget, ostrel::TimeDelta::FromSeconds(7));
    EXPECT_EQ(session_.GetCurrentFrameId(), "");
    // Nothing has filled the shared slot so far, in this case or an earlier one: these handlers
    // give no answer.
    EXPECT_FALSE(value_);
  }
}

TEST_F(NavigationCommandsTest, NavigateRefusesAUrlThatIsNotAString) {
  ostrel::DictionaryValue params;
  params.SetInteger("url", 1);
  Status status = Run(ExecuteNavigate, params);
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_NE(status.message().find("'url' must be a string"), std::string::npos);
  // The argument is checked before the page is touched.
  EXPECT_TRUE(view_.calls.empty());
}

TEST_F(NavigationCommandsTest, FreezeAndResumeKeepTheCurrentFrame) {
  ASSERT_TRUE(Run(ExecuteFreeze, ostrel::DictionaryValue()).IsOk());
  ASSERT_TRUE(Run(ExecuteResume, ostrel::DictionaryValue()).IsOk());
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"freeze", "resume"}));
  // This is the budget of the resume, which overwrote that of the freeze.
  EXPECT_EQ(view_.budget, ostrel::TimeDelta::FromSeconds(7));
  EXPECT_EQ(session_.GetCurrentFrameId(), "child");
}

TEST_F(NavigationCommandsTest, GetUrlReadsTheTopDocumentAndTheHistoryBehindAnErrorPage) {
  ASSERT_TRUE(Run(ExecuteGetUrl, ostrel::DictionaryValue()).IsOk());
  EXPECT_EQ(*value_->GetIfString(), "http://127.0.0.1/page");
  // The session still has "child" selected, yet the script has to run in the top-level document.
  EXPECT_EQ(view_.frames, std::vector<std::string>{""});

  // Either form is recognized as an error page. The script call succeeds with it, but the answer
  // must then be the URL from the view's GetUrl.
  for (const char* error_page : {"halvex-error://halvexwebdata/", "data:text/html,halvexwebdata"}) {
    view_.document_url = ostrel::Value(error_page);
    ASSERT_TRUE(Run(ExecuteGetUrl, ostrel::DictionaryValue()).IsOk());
    EXPECT_EQ(*value_->GetIfString(), "http://127.0.0.1/failed");
  }

  // A script that succeeds but returns a number has to end in an error rather than in an answer.
  view_.document_url = ostrel::Value(3);
  Status status = Run(ExecuteGetUrl, ostrel::DictionaryValue());
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_NE(status.message().find("javascript failed to return the url"), std::string::npos);
}

TEST_F(NavigationCommandsTest, TitleComesFromTheTopDocumentAndSourceFromTheCurrentFrame) {
  ASSERT_TRUE(Run(ExecuteGetTitle, ostrel::DictionaryValue()).IsOk());
  ASSERT_TRUE(Run(ExecuteGetSource, ostrel::DictionaryValue()).IsOk());
  // The view gives both handlers the same value, so the frame ids are what tells them apart.
  EXPECT_EQ(view_.frames, (std::vector<std::string>{"", "child"}));
}

TEST_F(NavigationCommandsTest, NewWindowOpensAWindowOnlyForTheExactTypeWindow) {
  auto* browser = new NewWindowBrowser();
  // The session owns the browser from here on; the raw pointer stays only to read what was
  // recorded.
  session_.browser.reset(browser);
  session_.current_window = "CURRENT";
  // Absent leaves the key out, while null stores the key without a usable value; both must fall
  // back to a tab.
  enum class Type { kAbsent, kNull, kText };
  // The row with "Window" shows that the comparison is case-sensitive and that the answer names
  // what was opened, not what was asked for.
  const struct {
    Type given;
    const char* text;
    WindowType opened;
    const char* answered;
  } kCases[] = {
      {Type::kAbsent, "", WindowType::kTab, "tab"},           {Type::kNull, "", WindowType::kTab, "tab"},
      {Type::kText, "tab", WindowType::kTab, "tab"},          {Type::kText, "Window", WindowType::kTab, "tab"},
      {Type::kText, "window", WindowType::kWindow, "window"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ostrel::DictionaryValue params;
    if (c.given == Type::kNull) params.Set("type", ostrel::Value());
    if (c.given == Type::kText) params.SetString("type", c.text);
    ASSERT_TRUE(Run(ExecuteNewWindow, params).IsOk());
    EXPECT_EQ(browser->opened_from, "CURRENT");
    EXPECT_EQ(browser->opened_type, c.opened);
    const ostrel::DictionaryValue* result = value_->GetIfDict();
    std::string handle, type;
    ASSERT_TRUE(result && result->GetString("handle", &handle) && result->GetString("type", &type));
    // The caller gets the window handle made from the browser's id, not the bare id.
    EXPECT_EQ(handle, WebViewIdToWindowHandle("NEW"));
    EXPECT_EQ(type, c.answered);
  }
  // Opening a window does not switch the session to it.
  EXPECT_EQ(session_.current_window, "CURRENT");

  ostrel::DictionaryValue params;
  // A boolean is neither missing, null nor text, so it is refused instead of falling back to a
  // tab.
  params.SetBoolean("type", true);
  Status status = Run(ExecuteNewWindow, params);
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_NE(status.message().find("missing or invalid 'type'"), std::string::npos);
}

}  // namespace
