/*
 * Runs the screenshot, full-page and print commands against a scripted page and checks what they
 * send, what they answer and which status they return. The fixture puts a recording browser into a
 * session and hands both session and page to the command under test. The page logs DevTools
 * commands, captures and the restore step in one list, so a single comparison checks their order.
 * Tests script the page through its fields before a run and read the list afterwards. Page and
 * answer slot last for a whole test, so loops clear what they compare between cases.
 */
#include "velmoradriver/screenshot_commands.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/activating_browser.h"
#include "tests/fakes/fake_devtools_client.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "tests/support/scoped_log_capture.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_commands.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The params are an owned copy, still readable after the command's own dictionary is gone. The
// method is either a DevTools name or one of the labels "capture" and "when the page answers".
struct SentCommand {
  std::string method;
  ostrel::DictionaryValue params;
};

// A page that captures and prints as scripted and records the DevTools
// commands it is sent.
class CapturingWebView : public StubWebView {
 public:
  CapturingWebView() : StubWebView("page-1") {}

  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override {
    // Recorded before the failure lookup, so a refused command shows up in the list too.
    sent.push_back({method, std::move(*params.DeepCopy())});
    // A scripted failure leaves the value unwritten and is not used up: the same method fails
    // again on the next call.
    if (auto failure = failures.find(method); failure != failures.end()) return failure->second;
    *value =
        method == "Page.getLayoutMetrics" ? layout_metrics.DeepCopy() : std::make_unique<ostrel::DictionaryValue>();
    return Status(kOk);
  }
  // Recorded as "when the page answers", then run at once.
  Status RestoreWhenPageAnswers(ostrel::OnceCallback<Status()> restore) override {
    // The label goes in first, so whatever the restore sends to this page comes after it in the
    // list.
    sent.push_back({"when the page answers", ostrel::DictionaryValue()});
    return std::move(restore).Run();
  }
  Status CaptureScreenshot(std::string* screenshot, const ostrel::DictionaryValue& params) override {
    sent.push_back({"capture", std::move(*params.DeepCopy())});
    // Scripted answers are used up one per capture. With only "busy" queued, the first capture
    // fails and the retry finds the queue empty and succeeds.
    Status status = captures.empty() ? Status(kOk) : captures.front();
    if (!captures.empty()) captures.pop_front();
    if (status.IsOk()) *screenshot = "iVBORw0KGgo=";
    return status;
  }
  Status PrintToPDF(const ostrel::DictionaryValue& params, std::string* pdf) override {
    // Kept before the failure check, so a null request means that the print was never asked for.
    print_request = params.DeepCopy();
    if (print_failure) return *print_failure;
    *pdf = "JVBERi0=";
    return Status(kOk);
  }
  MobileEmulationOverrideManager* GetMobileEmulationOverrideManager() const override { return emulation; }

  std::vector<std::string> SentMethods() const {
    std::vector<std::string> methods;
    for (const SentCommand& command : sent) methods.push_back(command.method);
    return methods;
  }

  // The fractional width shows the rounding: 1000.2 has to reach the override as 1001.
  ostrel::DictionaryValue layout_metrics = ParseDict(R"({"contentSize": {"width": 1000.2, "height": 3000}})");
  // Answers of the captures in turn; success once they run out.
  std::deque<Status> captures;
  std::map<std::string, Status> failures;
  std::optional<Status> print_failure;
  std::unique_ptr<ostrel::DictionaryValue> print_request;
  // Not owned: a test that sets it keeps the manager alive while commands run. Null selects the
  // path without an emulated device.
  MobileEmulationOverrideManager* emulation = nullptr;
  std::vector<SentCommand> sent;
};

class ScreenshotCommandsTest : public testing::Test {
 protected:
  // The raw pointer is taken before the session takes ownership, and is valid only as long as the
  // session keeps this browser.
  ScreenshotCommandsTest() : session_("sid", "localhost") {
    auto browser = std::make_unique<ActivatingBrowser>();
    browser_ = browser.get();
    session_.browser = std::move(browser);
  }

  // The answer slot is not reset here, so a test that expects it to be empty must not have had a
  // successful run before.
  Status Run(const WindowCommand& command, const std::string& params_json = "{}") {
    Timeout timeout;
    return command.Run(&session_, &web_view_, ParseDict(params_json), &value_, &timeout);
  }

  // Null when there is no answer and also when the answer is not a string.
  const std::string* StringValue() const { return value_ ? value_->GetIfString() : nullptr; }

  Session session_;
  ActivatingBrowser* browser_;
  CapturingWebView web_view_;
  std::unique_ptr<ostrel::Value> value_;
};

TEST_F(ScreenshotCommandsTest, ScreenshotActivatesTheTabAndAnswersTheImage) {
  ASSERT_TRUE(Run(ExecuteScreenshot).IsOk());
  EXPECT_THAT(browser_->activated, ElementsAre("page-1"));
  ASSERT_TRUE(StringValue());
  EXPECT_EQ(*StringValue(), "iVBORw0KGgo=");
  ASSERT_THAT(web_view_.SentMethods(), ElementsAre("capture"));
  // The capture is asked for without options.
  EXPECT_TRUE(web_view_.sent[0].params.empty());
}

// One "busy" gives success on the second attempt. After "busy" and "again" the second status,
// kTimeout, stands. A dialog ends the command after one attempt, under the internal code.
TEST_F(ScreenshotCommandsTest, CaptureIsRetriedOnceExceptForADialog) {
  struct Case {
    std::vector<Status> captures;
    StatusCode code;
    size_t attempts;
    std::string warning;
  } cases[] = {
      {{Status(kUnknownError, "busy")}, kOk, 2, "screenshot failed, retrying unknown error: busy"},
      {{Status(kUnknownError, "busy"), Status(kTimeout, "again")},
       kTimeout,
       2,
       "screenshot failed, retrying unknown error: busy"},
      {{Status(kUnexpectedAlertOpen, "{Alert text : hi}")},
       kUnexpectedAlertOpenInternal,
       1,
       "unexpected alert open: {Alert text : hi}, cancelling screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    web_view_.sent.clear();
    web_view_.captures.assign(c.captures.begin(), c.captures.end());
    // A new log capture per case, so the comparison below proves that exactly one warning was
    // logged: a failed retry adds none.
    ScopedLogCapture warnings(ostrel::logging::LOGGING_WARNING);
    EXPECT_EQ(Run(ExecuteScreenshot).code(), c.code);
    EXPECT_EQ(web_view_.sent.size(), c.attempts);
    EXPECT_THAT(warnings.captured(), ElementsAre(c.warning));
  }
}

TEST_F(ScreenshotCommandsTest, FullPageEnlargesTheViewportThenClearsTheOverride) {
  ASSERT_TRUE(Run(ExecuteFullPageScreenshot).IsOk());
  EXPECT_THAT(browser_->activated, ElementsAre("page-1"));
  // The size is read before the override changes it, and the override is cleared only after the
  // capture.
  ASSERT_THAT(web_view_.SentMethods(),
              ElementsAre("Page.getLayoutMetrics", "Emulation.setDeviceMetricsOverride", "capture",
                          "when the page answers", "Emulation.clearDeviceMetricsOverride"));
  EXPECT_EQ(web_view_.sent[1].params,
            ParseDict(R"({"width": 1001, "height": 3000, "deviceScaleFactor": 1, "mobile": false})"));
  ASSERT_TRUE(StringValue());
  EXPECT_EQ(*StringValue(), "iVBORw0KGgo=");
}

// The messages carry the size after rounding up: -4.5 is reported as -4, and 10000000.5 as
// 10000001, one above the limit. Width is read first, so an empty answer is blamed on the width.
TEST_F(ScreenshotCommandsTest, FullPageRefusesContentSizesAnOverrideCannotTake) {
  const struct {
    const char* metrics;
    const char* message;
  } cases[] = {
      {R"({})", "invalid width type"},
      {R"({"contentSize": {"width": "wide", "height": 10}})", "invalid width type"},
      {R"({"contentSize": {"width": 0, "height": 10}})", "invalid width 0"},
      {R"({"contentSize": {"width": -4.5, "height": 10}})", "invalid width -4"},
      {R"({"contentSize": {"width": 3e9, "height": 10}})", "invalid width 3e+09"},
      {R"({"contentSize": {"width": 10, "height": 10000000.5}})", "invalid height 10000001"},
      {R"({"contentSize": {"width": 10}})", "invalid height type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metrics);
    web_view_.sent.clear();
    web_view_.layout_metrics = ParseDict(c.metrics);
    const Status status = Run(ExecuteFullPageScreenshot);
    EXPECT_EQ(status.code(), kUnknownError);
    EXPECT_EQ(status.message(), std::string("unknown error: ") + c.message);
    // The refusal comes before the override, so there is nothing to restore.
    EXPECT_THAT(web_view_.SentMethods(), ElementsAre("Page.getLayoutMetrics"));
  }
  web_view_.sent.clear();
  // Both ends of the accepted range: 0.2 rounds up to the minimum of 1, and 10000000 is the limit
  // itself.
  web_view_.layout_metrics = ParseDict(R"({"contentSize": {"width": 0.2, "height": 10000000}})");
  ASSERT_TRUE(Run(ExecuteFullPageScreenshot).IsOk());
  // Entry 1 is the override; entry 0 is the size query.
  EXPECT_EQ(web_view_.sent[1].params.FindPath("width")->GetInt(), 1);
  EXPECT_EQ(web_view_.sent[1].params.FindPath("height")->GetInt(), 10000000);
}

// The clearing succeeds in these cases, yet the command must still answer with the earlier failure
// and not with the restore's success.
TEST_F(ScreenshotCommandsTest, FullPageClearsTheOverrideAfterAFailure) {
  const Status dialog(kUnexpectedAlertOpen, "{Alert text : resized}");
  const struct {
    const char* name;
    std::vector<Status> captures;
    std::optional<Status> override_failure;
    StatusCode code;
  } cases[] = {
      {"capture fails twice", {Status(kUnknownError, "a"), Status(kUnknownError, "b")}, std::nullopt, kUnknownError},
      {"override refused", {}, Status(kInvalidArgument, "too big"), kInvalidArgument},
      // The override's resize opens a dialog, which holds either answer back.
      {"dialog during the capture", {dialog}, std::nullopt, kUnexpectedAlertOpenInternal},
      {"dialog during the override", {}, dialog, kUnexpectedAlertOpenInternal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture warnings(ostrel::logging::LOGGING_WARNING);
    web_view_.sent.clear();
    web_view_.captures.assign(c.captures.begin(), c.captures.end());
    web_view_.failures.clear();
    // Only the override is made to fail; the clearing command keeps its normal answer.
    if (c.override_failure) web_view_.failures.emplace("Emulation.setDeviceMetricsOverride", *c.override_failure);
    const Status status = Run(ExecuteFullPageScreenshot);
    EXPECT_EQ(status.code(), c.code);
    if (c.code == kUnexpectedAlertOpenInternal) {
      // Recoding back to the public code must give the dialog's text unchanged, with a single
      // prefix.
      EXPECT_EQ(RecodeDialogStatus(status, kUnexpectedAlertOpen).message(),
                "unexpected alert open: {Alert text : resized}");
    }
    const std::vector<std::string> sent = web_view_.SentMethods();
    // Stops the test here if the list is too short, since stepping back two entries from the end
    // would then leave its range.
    ASSERT_GE(sent.size(), 2u);
    // Only the tail is compared, because the number of captures before it differs: two, none, one
    // and none.
    EXPECT_THAT(std::vector<std::string>(sent.end() - 2, sent.end()),
                ElementsAre("when the page answers", "Emulation.clearDeviceMetricsOverride"));
    EXPECT_FALSE(value_);
  }
}

// The capture itself succeeds here, so the failed restore becomes the command's answer.
TEST_F(ScreenshotCommandsTest, FullPageReportsAFailedRestoreAfterACapture) {
  web_view_.failures.emplace("Emulation.clearDeviceMetricsOverride", Status(kDisconnected, "gone"));
  EXPECT_EQ(Run(ExecuteFullPageScreenshot).code(), kDisconnected);
}

TEST_F(ScreenshotCommandsTest, FullPageUnderEmulationKeepsTheDeviceAndAppliesItAgain) {
  FakeDevToolsClient client;
  // A scale factor of 0.5 would be lost if the override sent it as an integer.
  DeviceMetrics device(360, 640, 0.5, false, true);
  MobileEmulationOverrideManager emulation(&client, &device);
  web_view_.emulation = &emulation;

  ASSERT_TRUE(Run(ExecuteFullPageScreenshot).IsOk());
  // No clearing command is expected: with a device emulated, the manager restores the metrics
  // through its own client, which keeps a separate list.
  ASSERT_THAT(web_view_.SentMethods(), ElementsAre("Page.getLayoutMetrics", "Emulation.setDeviceMetricsOverride",
                                                   "capture", "when the page answers"));
  EXPECT_EQ(web_view_.sent[1].params,
            ParseDict(R"({"width": 1001, "height": 3000, "deviceScaleFactor": 0.5, "mobile": true})"));
  ASSERT_THAT(client.SentMethods(), ElementsAre("Page.setDeviceMetricsOverride"));
  // The width sent back is the device's 360, not the page's 1001.
  EXPECT_EQ(client.sent_commands()[0].params->FindPath("width")->GetInt(), 360);

  // After a dialog the device's metrics go back too, once the page answers.
  ScopedLogCapture warnings(ostrel::logging::LOGGING_WARNING);
  web_view_.sent.clear();
  // Both lists are emptied, so the checks below see only the second run.
  client.ClearSentCommands();
  web_view_.captures = {Status(kUnexpectedAlertOpen, "x")};
  EXPECT_EQ(Run(ExecuteFullPageScreenshot).code(), kUnexpectedAlertOpenInternal);
  EXPECT_EQ(web_view_.sent.back().method, "when the page answers");
  EXPECT_THAT(client.SentMethods(), ElementsAre("Page.setDeviceMetricsOverride"));
}

TEST_F(ScreenshotCommandsTest, ScreenshotsStopAtAFailedActivation) {
  class RefusingBrowser : public StubBrowser {
   public:
    Status ActivateWebView(const std::string& /*id*/) override { return Status(kNoSuchWindow, "closed"); }
  };
  // This destroys the fixture's first browser, so browser_ must not be used from here on.
  session_.browser = std::make_unique<RefusingBrowser>();
  // Wrapping both functions as WindowCommand gives the list a single element type.
  for (const WindowCommand& command : {WindowCommand(ExecuteScreenshot), WindowCommand(ExecuteFullPageScreenshot)}) {
    EXPECT_EQ(Run(command).code(), kNoSuchWindow);
  }
  // Activation comes first, so not even the size query was sent.
  EXPECT_THAT(web_view_.sent, IsEmpty());
}

// The default page of 21.59 by 27.94 cm becomes 8.5 by 11 inches. preferCSSPageSize is false
// because it is the opposite of shrinkToFit, which defaults to true.
TEST_F(ScreenshotCommandsTest, PrintSendsTheDefaultsInInches) {
  ASSERT_TRUE(Run(ExecutePrint).IsOk());
  ASSERT_TRUE(StringValue());
  EXPECT_EQ(*StringValue(), "JVBERi0=");
  ostrel::DictionaryValue expected = ParseDict(R"({
      "landscape": false, "scale": 1.0, "printBackground": false, "paperWidth": 8.5, "paperHeight": 11.0,
      "preferCSSPageSize": false, "pageRanges": "", "transferMode": "ReturnAsBase64"})");
  for (const char* margin : {"marginTop", "marginBottom", "marginLeft", "marginRight"}) {
    // A margin of 1 cm, in inches.
    expected.SetDouble(margin, 1 / 2.54);
  }
  ASSERT_TRUE(web_view_.print_request);
  // Equal sizes, together with finding the expected keys one by one below, rule out extra keys in
  // the request.
  ASSERT_EQ(web_view_.print_request->size(), expected.size());
  for (const auto [key, expected_value] : expected) {
    SCOPED_TRACE(key);
    const ostrel::Value* sent = web_view_.print_request->FindKey(key);
    ASSERT_TRUE(sent);
    // Lengths went through a conversion, so doubles are compared with a small tolerance and the
    // rest exactly.
    if (expected_value.is_double()) {
      EXPECT_DOUBLE_EQ(sent->GetDouble(), expected_value.GetDouble());
    } else {
      EXPECT_EQ(*sent, expected_value);
    }
  }
}

// Lengths are given in centimetres and expected in inches: 5.08 becomes 2 and 2.54 becomes 1. Zero
// is accepted as a length and as a page number, and a string range such as "x" is passed on
// unchecked.
TEST_F(ScreenshotCommandsTest, PrintTakesItsParameters) {
  const struct {
    const char* params;
    const char* key;
    const char* sent;
  } cases[] = {
      {R"({"orientation": "landscape"})", "landscape", "true"},
      {R"({"scale": 2})", "scale", "2"},
      {R"({"scale": 0.1})", "scale", "0.1"},
      {R"({"background": true})", "printBackground", "true"},
      {R"({"page": {"width": 0}})", "paperWidth", "0"},
      {R"({"page": {"height": 5.08}})", "paperHeight", "2"},
      {R"({"margin": {"left": 2.54, "right": 0}})", "marginLeft", "1"},
      {R"({"shrinkToFit": false})", "preferCSSPageSize", "true"},
      {R"({"pageRanges": [1, "3-5", 0, "x"]})", "pageRanges", R"("1,3-5,0,x")"},
      {R"({"pageRanges": []})", "pageRanges", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    ASSERT_TRUE(Run(ExecutePrint, c.params).IsOk());
    const ostrel::Value* sent = web_view_.print_request->FindKey(c.key);
    ASSERT_TRUE(sent);
    // The expected text is wrapped in an object so that ParseDict can read a bare value.
    const ostrel::DictionaryValue expected = ParseDict(std::string(R"({"v": )") + c.sent + "}");
    const ostrel::Value* expected_value = expected.FindKey("v");
    // Numbers are compared as doubles, since "2" parses as an integer while the command sends a
    // double.
    if (expected_value->is_bool() || expected_value->is_string()) {
      EXPECT_EQ(*sent, *expected_value);
    } else {
      EXPECT_DOUBLE_EQ(sent->GetDouble(), expected_value->GetDouble());
    }
  }
}

// A null counts as a given value of the wrong type, not as an absent key. The last three rows hold
// two bad parameters, and the one read first is reported: orientation before scale, scale before
// background, and the top margin before the bottom one although the JSON lists it second.
TEST_F(ScreenshotCommandsTest, PrintRefusesBadParametersInOrder) {
  const struct {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"orientation": 1})", "'orientation' must be a string"},
      {R"({"orientation": null})", "'orientation' must be a string"},
      {R"({"orientation": "Landscape"})", "'orientation' must be 'portrait' or 'landscape'"},
      {R"({"scale": "1"})", "'scale' must be a double"},
      {R"({"scale": 2.01})", "'scale' must not be < 0.1 or > 2"},
      {R"({"scale": 0.09})", "'scale' must not be < 0.1 or > 2"},
      {R"({"background": 1})", "'background' must be a boolean"},
      {R"({"page": []})", "'page' must be an object"},
      {R"({"page": {"width": "a4"}})", "'page.width' must be a double"},
      {R"({"page": {"height": -1}})", "'page.height' must not be less than 0"},
      {R"({"margin": 1})", "'margin' must be an object"},
      {R"({"margin": {"top": null}})", "'margin.top' must be a double"},
      {R"({"margin": {"right": -0.5}})", "'margin.right' must not be less than 0"},
      {R"({"shrinkToFit": "no"})", "'shrinkToFit' must be a boolean"},
      {R"({"pageRanges": "1-2"})", "'pageRanges' must be an array"},
      {R"({"pageRanges": [-1]})", "a Number entry in 'pageRanges' must not be less than 0"},
      {R"({"pageRanges": [1.5]})", "an entry in 'pageRanges' must be a Number or String"},
      {R"({"pageRanges": [null]})", "an entry in 'pageRanges' must be a Number or String"},
      {R"({"pageRanges": [["1"]]})", "an entry in 'pageRanges' must be a Number or String"},
      {R"({"orientation": "up", "scale": 9})", "'orientation' must be 'portrait' or 'landscape'"},
      {R"({"background": 0, "scale": 9})", "'scale' must not be < 0.1 or > 2"},
      {R"({"margin": {"bottom": "x", "top": -1}})", "'margin.top' must not be less than 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // Dropped before the run, so the last check proves that this case never reached the print.
    web_view_.print_request.reset();
    const Status status = Run(ExecutePrint, c.params);
    EXPECT_EQ(status.code(), kInvalidArgument);
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + c.message);
    EXPECT_FALSE(web_view_.print_request);
  }
}

// The page's status comes back with code and message unchanged, and no answer is stored.
TEST_F(ScreenshotCommandsTest, PrintPassesOnTheBrowsersRefusal) {
  web_view_.print_failure = Status(kUnknownError, "PrintToPDF is only supported in headless mode");
  const Status status = Run(ExecutePrint);
  EXPECT_EQ(status.code(), kUnknownError);
  EXPECT_EQ(status.message(), "unknown error: PrintToPDF is only supported in headless mode");
  EXPECT_FALSE(value_);
}

}  // namespace
