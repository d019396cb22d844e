/*
 * Runs the settings commands against a page in a real browser, to check what the fakes cannot
 * show: the browser's own time zone handling, the console events and the test report command.
 * SetUp opens the page, wires its events to a "browser" log in the session, and makes the page the
 * session's current window. A test then calls a command directly and looks at its effect through
 * the page's scripts or that log.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/one_view_browser.h"
#include "tests/support/browser_page.h"
#include "velmoradriver/halvex/console_logger.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/json_text.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/session.h"
#include "velmoradriver/session_commands.h"

namespace {

using ::testing::HasSubstr;

class SessionSettingsBrowserTest : public testing::Test {
 protected:
  // The log is created first because the logger writes to it, and the logger must be given to the
  // page as a listener when the page is opened.
  void SetUp() override {
    ASSERT_TRUE(page_.Start());
    auto browser_log = std::make_unique<SessionLog>("browser", LogLevel::kAll);
    console_logger_ = std::make_unique<ConsoleLogger>(browser_log.get());
    session_.logs.push_back(std::move(browser_log));
    PageViewOptions options;
    options.listener = console_logger_.get();
    view_ = page_.OpenPage(options);
    ASSERT_TRUE(view_);
    // The session's browser only borrows the view. The session is declared after the view, so it
    // is destroyed before it.
    session_.browser = std::make_unique<OneViewBrowser>(view_.get());
    session_.current_window = view_->GetId();
    session_.w3c = true;
  }

  Status SetTimeZone(const std::string& time_zone) {
    ostrel::DictionaryValue params;
    params.SetString("time_zone", time_zone);
    std::unique_ptr<ostrel::Value> value;
    return ExecuteSetTimeZone(&session_, params, &value);
  }

  // The result comes back as JSON text, so a string keeps its quotes and a number has none. A
  // failure gives a text starting with "error: ", which matches no expected value.
  std::string Evaluate(const std::string& expression) {
    std::unique_ptr<ostrel::Value> result;
    Status status = view_->EvaluateScript("", expression, false, &result);
    return status.IsOk() && result ? SerializeValue(*result) : "error: " + status.message();
  }

  BrowserPage page_;
  std::unique_ptr<ConsoleLogger> console_logger_;
  std::unique_ptr<WebViewImpl> view_;
  Session session_{"id", "host"};
};

// Refused while no override is set: over an override the browser ignores an
// unknown id.
TEST_F(SessionSettingsBrowserTest, TimeZoneReachesThePageAndAnUnknownOneIsRefused) {
  const std::string own_zone = Evaluate("Intl.DateTimeFormat().resolvedOptions().timeZone");
  Status refused = SetTimeZone("Mars/Olympus_Mons");
  EXPECT_EQ(refused.code(), kInvalidArgument);
  EXPECT_THAT(refused.message(), HasSubstr("Invalid timezone id"));
  EXPECT_EQ(Evaluate("Intl.DateTimeFormat().resolvedOptions().timeZone"), own_zone);

  ASSERT_TRUE(SetTimeZone("Asia/Tokyo").IsOk());
  EXPECT_EQ(Evaluate("Intl.DateTimeFormat().resolvedOptions().timeZone"), R"("Asia/Tokyo")");
  // The offset is UTC minus local time in minutes. Tokyo is nine hours ahead, so it is -9 * 60 =
  // -540.
  EXPECT_EQ(Evaluate("new Date(0).getTimezoneOffset()"), "-540");
}

TEST_F(SessionSettingsBrowserTest, ConsoleMessagesReachTheBrowserLogWithTheirLevels) {
  Evaluate("console.info('an info'); console.error('an error')");
  ostrel::DictionaryValue params;
  params.SetString("type", "browser");
  std::unique_ptr<ostrel::Value> value;
  // No waiting is needed after the console calls: the command runs its own script in the page
  // before it reads the log.
  ASSERT_TRUE(ExecuteGetLog(&session_, params, &value).IsOk());
  ASSERT_TRUE(value && value->is_list());
  std::vector<std::string> levels_and_texts;
  for (const ostrel::Value& entry : value->GetList()) {
    const ostrel::DictionaryValue& fields = entry.GetDict();
    std::string level;
    std::string message;
    fields.GetString("level", &level);
    fields.GetString("message", &message);
    // The message has other text before the logged string, so only the part from the first quote
    // on is compared.
    levels_and_texts.push_back(level + " " + message.substr(message.find('"')));
  }
  EXPECT_THAT(levels_and_texts, testing::ElementsAre(R"(INFO "an info")", R"(SEVERE "an error")"));
}

TEST_F(SessionSettingsBrowserTest, TestReportIsSentToThePage) {
  ostrel::DictionaryValue params;
  params.SetString("message", "a report");
  std::unique_ptr<ostrel::Value> value;
  // Only the status is checked, which shows that the browser knows the command and accepts its
  // parameters.
  Status status = ExecuteGenerateTestReport(&session_, params, &value);
  EXPECT_TRUE(status.IsOk()) << status.message();
}

}  // namespace
