/*
 * Runs a web view against a scripted DevTools client and checks the commands it sends and the
 * statuses it returns, for file inputs, cookies, PDF prints, screenshots, profiles and heap
 * snapshots. The fixture builds the view around a fake client and keeps a raw pointer to that
 * client, through which tests queue replies by method name and later read the sent commands.
 * Replies queued for one method are used up in order, so the order of the AddResponse calls is
 * part of each test. A command with no queued reply succeeds with an empty result, which some
 * tests rely on.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view_impl.h"

namespace {

using ::testing::ElementsAre;

// Arbitrary, but it must match the "nodeId":42 in the JSON expected by the append test.
constexpr int kInputNodeId = 42;

// Finds every element at one node, so that the file tests need no script.
class FixedNodeWebView : public WebViewImpl {
 public:
  FixedNodeWebView(const BrowserInfo* browser_info, std::unique_ptr<DevToolsClient> client)
      : WebViewImpl("page", true, nullptr, browser_info, std::move(client), nullptr, "normal") {}

  // Both arguments are ignored, so no element lookup shows up among the sent commands and the file
  // tests can list the exact methods.
  Status GetNodeIdByElement(const std::string& /*frame*/, const ostrel::DictionaryValue& /*element*/,
                            int* node_id) override {
    *node_id = kInputNodeId;
    return Status(kOk);
  }
};

class WebViewImplCaptureTest : public testing::Test {
 protected:
  void SetUp() override { MakeView(); }

  // Also called in the middle of a test to start over with an empty command log. Replacing view_
  // destroys the old view together with its client, so client_ must be set again here each time.
  void MakeView() {
    auto client = std::make_unique<FakeDevToolsClient>("page");
    // The raw pointer is taken before the move below, which leaves the local pointer null. The
    // view owns the client from then on.
    client_ = client.get();
    view_ = std::make_unique<FixedNodeWebView>(&browser_info_, std::move(client));
  }

  // Takes the zero-based position among all sent commands, not among those of one method. The
  // writer puts keys in alphabetical order, so expected strings must list them that way. An index
  // past the end throws from at().
  std::string ParamsJson(size_t command) const {
    std::string json;
    ostrel::JsonWriter::Write(*client_->sent_commands().at(command).params, &json);
    return json;
  }

  // Turns plain strings into file paths and calls the view with a fixed element, whose content
  // does not matter because FixedNodeWebView ignores it.
  Status SetFiles(const std::vector<std::string>& paths, bool append) {
    std::vector<ostrel::FilePath> files;
    for (const std::string& path : paths) {
      files.emplace_back(path);
    }
    return view_->SetFileInputFiles("", ParseDict(R"({"element-6066-11e4-a52e-4f735466cecf": "e1"})"), files, append);
  }

  // The view keeps a pointer to this object. It is declared before view_ and so destroyed after
  // it, and a test can change its fields to steer a view that already exists.
  BrowserInfo browser_info_;
  // Not owned; valid only as long as the current view_ lives.
  FakeDevToolsClient* client_ = nullptr;
  std::unique_ptr<WebViewImpl> view_;
};

TEST_F(WebViewImplCaptureTest, SetFileInputFilesRefusesRelativeAndParentPaths) {
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"tmp/a.txt", "unknown error: path is not absolute: tmp/a.txt"},
      {"/tmp/../etc/x", "unknown error: path is not canonical: /tmp/../etc/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Gives each case its own client, so the check for no sent commands cannot be affected by the
    // case before.
    MakeView();
    // The good path comes first to show that one bad path rejects the whole call, not just its own
    // entry.
    EXPECT_EQ(SetFiles({"/tmp/good.txt", c.path}, false).message(), c.message);
    EXPECT_TRUE(client_->sent_commands().empty());
  }
}

TEST_F(WebViewImplCaptureTest, SetFileInputFilesAppendsToTheFilesAlreadyChosen) {
  // The replies follow the lookup for an input holding one file: the node resolves to "input", its
  // length is 1, entry 0 is "file0", and that object's path is /tmp/old.txt.
  client_->AddResponse("DOM.resolveNode", Result(R"({"object": {"objectId": "input"}})"));
  client_->AddResponse("Runtime.callFunctionOn", Result(R"({"result": {"value": 1}})"));
  client_->AddResponse("Runtime.callFunctionOn", Result(R"({"result": {"objectId": "file0"}})"));
  client_->AddResponse("DOM.getFileInfo", Result(R"({"path": "/tmp/old.txt"})"));
  ASSERT_TRUE(SetFiles({"/tmp/new.txt"}, true).IsOk());
  EXPECT_THAT(client_->SentMethods(), ElementsAre("DOM.resolveNode", "Runtime.callFunctionOn", "Runtime.callFunctionOn",
                                                  "DOM.getFileInfo", "DOM.setFileInputFiles"));
  // Command 2 is the second Runtime.callFunctionOn, the one that fetches entry 0; command 1 asked
  // for the length.
  EXPECT_EQ(ParamsJson(2), R"({"functionDeclaration":"function() { return this.files[0]; }","objectId":"input"})");
  // The old path comes before the new one, and the final command carries the full list.
  EXPECT_EQ(ParamsJson(4), R"({"files":["/tmp/old.txt","/tmp/new.txt"],"nodeId":42})");
}

TEST_F(WebViewImplCaptureTest, SetFileInputFilesNeedsTheCountOfChosenFiles) {
  // No reply is queued for Runtime.callFunctionOn, so the length query succeeds with an empty
  // result and the missing value is what fails.
  client_->AddResponse("DOM.resolveNode", Result(R"({"object": {"objectId": "input"}})"));
  EXPECT_EQ(SetFiles({"/tmp/new.txt"}, true).message(), "unknown error: DevTools didn't return value");
}

TEST_F(WebViewImplCaptureTest, AddCookieAnswersUnableToSetCookieForEveryFailure) {
  // One reply for each way to fail: the command itself errors, the browser answers false, and the
  // answer lacks "success". The loop expects the same code and text for all three, so "closed"
  // must not leak into the message.
  client_->AddResponse("Network.setCookie", Status(kDisconnected, "closed"));
  client_->AddResponse("Network.setCookie", Result(R"({"success": false})"));
  client_->AddResponse("Network.setCookie", Result("{}"));
  for (int attempt = 0; attempt < 3; ++attempt) {
    Status status = view_->AddCookie("n", "http://a/", "v", "a", "/", "", false, false, -1);
    EXPECT_EQ(status.code(), kUnableToSetCookie) << attempt;
    EXPECT_EQ(status.message(), "unable to set cookie");
  }
}

TEST_F(WebViewImplCaptureTest, AddCookieSendsSameSiteAndExpiryOnlyWhenGiven) {
  client_->SetDefaultResponse("Network.setCookie", Result(R"({"success": true})"));
  ASSERT_TRUE(view_->AddCookie("n", "http://a/", "v", "a", "/", "", true, false, -1).IsOk());
  // Expiry 0 is the boundary: it is not negative, so it must be sent as 0.0, while the -1 above
  // leaves the key out.
  ASSERT_TRUE(view_->AddCookie("n", "http://a/", "v", "a", "/", "Lax", false, true, 0).IsOk());
  EXPECT_EQ(ParamsJson(0),
            R"({"domain":"a","httpOnly":false,"name":"n","path":"/","secure":true,"url":"http://a/","value":"v"})");
  EXPECT_EQ(ParamsJson(1), R"({"domain":"a","expires":0.0,"httpOnly":true,"name":"n","path":"/","sameSite":"Lax",)"
                           R"("secure":false,"url":"http://a/","value":"v"})");
}

TEST_F(WebViewImplCaptureTest, GetCookiesAsksTheDomainThatServesThem) {
  client_->AddResponse("Network.getCookies", Result(R"({"cookies": [{"name": "a"}]})"));
  std::unique_ptr<ostrel::ListValue> cookies;
  ASSERT_TRUE(view_->GetCookies(&cookies, "http://a/b").IsOk());
  EXPECT_EQ(cookies->GetSize(), 1u);
  EXPECT_EQ(ParamsJson(0), R"({"urls":["http://a/b"]})");

  // The view reads the name on each call through its pointer, so this changes the next GetCookies
  // without a new view.
  browser_info_.browser_name = "webview";
  client_->AddResponse("Page.getCookies", Result("{}"));
  EXPECT_EQ(view_->GetCookies(&cookies, "http://a/b").message(), "unknown error: DevTools didn't return cookies");
  EXPECT_EQ(client_->SentMethods().back(), "Page.getCookies");
}

TEST_F(WebViewImplCaptureTest, PrintToPdfNeedsHeadlessAndReportsRefusedSettingsAsInvalid) {
  // A null pdf is fine here because the headless check returns before the pointer is used.
  EXPECT_EQ(view_->PrintToPDF(ostrel::DictionaryValue(), nullptr).message(),
            "unknown error: PrintToPDF is only supported in headless mode");
  EXPECT_TRUE(client_->sent_commands().empty());

  browser_info_.is_headless = true;
  // Four replies for the four calls below, in order: a refusal that becomes kInvalidArgument, a
  // lost connection that keeps its code, a reply without data, and a good one.
  client_->AddResponse("Page.printToPDF", Status(kUnknownError, "invalid paper size"));
  client_->AddResponse("Page.printToPDF", Status(kDisconnected, "closed"));
  client_->AddResponse("Page.printToPDF", Result("{}"));
  client_->AddResponse("Page.printToPDF", Result(R"({"data": "JVBERi0="})"));
  std::string pdf;
  EXPECT_EQ(view_->PrintToPDF(ostrel::DictionaryValue(), &pdf).code(), kInvalidArgument);
  EXPECT_EQ(view_->PrintToPDF(ostrel::DictionaryValue(), &pdf).code(), kDisconnected);
  EXPECT_EQ(view_->PrintToPDF(ostrel::DictionaryValue(), &pdf).message(),
            "unknown error: expected string 'data' in response");
  ASSERT_TRUE(view_->PrintToPDF(ostrel::DictionaryValue(), &pdf).IsOk());
  // The text comes back exactly as sent, which pins down that the view does not decode the base64.
  EXPECT_EQ(pdf, "JVBERi0=");
}

TEST_F(WebViewImplCaptureTest, CaptureScreenshotPassesTheParamsAndReadsTheData) {
  client_->AddResponse("Page.captureScreenshot", Result(R"({"data": "iVBORw0="})"));
  // The second reply has no "data", for the last call of the test.
  client_->AddResponse("Page.captureScreenshot", Result("{}"));
  std::string png;
  ASSERT_TRUE(view_->CaptureScreenshot(&png, ParseDict(R"({"format": "png"})")).IsOk());
  EXPECT_EQ(png, "iVBORw0=");
  EXPECT_EQ(ParamsJson(0), R"({"format":"png"})");
  EXPECT_EQ(view_->CaptureScreenshot(&png, ostrel::DictionaryValue()).message(),
            "unknown error: expected string 'data' in response");
}

TEST_F(WebViewImplCaptureTest, AFailedProfileStopTurnsTheProfilerOff) {
  client_->AddResponse("Profiler.stop", Status(kUnknownError, "not started"));
  std::unique_ptr<ostrel::Value> profile;
  EXPECT_EQ(view_->EndProfile(&profile).message(), "unknown error: not started");
  // Neither disable command has a queued reply, so both succeed and the stop error is what the
  // caller sees.
  EXPECT_THAT(client_->SentMethods(), ElementsAre("Profiler.stop", "Debugger.disable", "Profiler.disable"));

  // Same failed stop, but now Debugger.disable fails too, and its kDisconnected replaces the stop
  // error.
  client_->AddResponse("Profiler.stop", Status(kUnknownError, "not started"));
  client_->AddResponse("Debugger.disable", Status(kDisconnected, "closed"));
  EXPECT_EQ(view_->EndProfile(&profile).code(), kDisconnected);

  client_->AddResponse("Profiler.stop", Result(R"({"profile": {"nodes": []}})"));
  ASSERT_TRUE(view_->EndProfile(&profile).IsOk());
  // The "profile" key is still there, so callers get the whole reply and not its inner dictionary.
  EXPECT_TRUE(profile->GetDict().HasKey("profile"));
}

TEST_F(WebViewImplCaptureTest, AServiceWorkerTakesNoHeapSnapshot) {
  // This shorter constructor builds a view without a heap snapshot taker, the case that
  // TakeHeapSnapshot has to refuse.
  WebViewImpl worker("worker", true, nullptr, &browser_info_, std::make_unique<FakeDevToolsClient>("worker"));
  std::unique_ptr<ostrel::Value> snapshot;
  EXPECT_EQ(worker.TakeHeapSnapshot(&snapshot).code(), kUnsupportedOperation);
}

}  // namespace
