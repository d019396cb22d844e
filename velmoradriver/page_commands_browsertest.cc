/*
 * Drives the page commands through a live browser, so that storage, typing, focus and DevTools
 * replies are the browser's own and not scripted answers. The fixture starts a browser and opens
 * one view on a served page with a single text field. Run() executes a command and turns the
 * outcome into text, while Evaluate() prepares or inspects the page without going through the
 * commands under test. Session state lasts through a test, which the typing test relies on.
 */
#include <memory>
#include <string>
#include <utility>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/json_text.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/page_commands.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_commands.h"

namespace {

using ::testing::HasSubstr;

// A bad literal fails the test, but an empty dictionary still comes back, so null is not
// dereferenced.
ostrel::DictionaryValue Params(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : ostrel::DictionaryValue();
}

// The page commands of a legacy session against a real page with a text field.
class PageCommandsBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(page_.Start());
    PageViewOptions options;
    options.w3c = false;
    view_ = page_.OpenPage(options);
    ASSERT_TRUE(view_);
    // Storage and the field belong to the loaded page, so navigation must succeed before a test
    // body runs.
    ASSERT_TRUE(
        BrowserPage::Navigate(view_.get(), pages_.Url("/"), Timeout(ostrel::TimeDelta::FromSeconds(30))).IsOk());
  }

  // The command's value as JSON, or its error.
  std::string Run(const WindowCommand& command, const std::string& params = "{}") {
    std::unique_ptr<ostrel::Value> value;
    Timeout timeout;
    Status status = command.Run(&session_, view_.get(), Params(params), &value, &timeout);
    if (status.IsError()) return "error: " + status.message();
    return value ? SerializeValue(*value) : "<none>";
  }

  std::string Evaluate(const std::string& expression) {
    std::unique_ptr<ostrel::Value> result;
    Status status = view_->EvaluateScript("", expression, false, &result);
    return status.IsOk() && result ? SerializeValue(*result) : "error: " + status.message();
  }

  static WindowCommand Storage(Status (*handler)(const std::string&, Session*, WebView*, const ostrel::DictionaryValue&,
                                                 std::unique_ptr<ostrel::Value>*, Timeout*),
                               const std::string& storage) {
    return [handler, storage](Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value,
                              Timeout* timeout) { return handler(storage, session, web_view, params, value, timeout); };
  }

  // Members go in reverse order of declaration: the view before the browser it belongs to, and the
  // browser before the server it loads from.
  TestPageServer pages_{{{"/", "<html><body><input id='field'></body></html>"}}};
  BrowserPage page_;
  std::unique_ptr<WebViewImpl> view_;
  Session session_{"id", "host"};
};

TEST_F(PageCommandsBrowserTest, StorageKeepsItemsWhoseTextLooksLikeScript) {
  // Holds quotes, a closing bracket and a comment start, which would change the meaning of a
  // script if pasted into its text.
  const std::string key_and_value = R"({"key":"it's \"k\"","value":"'); throw 1; //"})";
  for (const char* storage : {"localStorage", "sessionStorage"}) {
    SCOPED_TRACE(storage);
    EXPECT_EQ(Run(Storage(&ExecuteSetStorageItem, storage), key_and_value), "null");
    EXPECT_EQ(Run(Storage(&ExecuteGetStorageKeys, storage)), R"(["it's \"k\""])");
    EXPECT_EQ(Run(Storage(&ExecuteGetStorageItem, storage), key_and_value), R"("'); throw 1; //")");
    EXPECT_EQ(Run(Storage(&ExecuteGetStorageSize, storage)), "1");
    EXPECT_EQ(Run(Storage(&ExecuteRemoveStorageItem, storage), key_and_value), "null");
    EXPECT_EQ(Run(Storage(&ExecuteGetStorageItem, storage), key_and_value), "null");
    Run(Storage(&ExecuteSetStorageItem, storage), R"({"key":"a","value":"b"})");
    Run(Storage(&ExecuteClearStorage, storage));
    EXPECT_EQ(Run(Storage(&ExecuteGetStorageSize, storage)), "0");
  }
  // Each name reaches its own storage object.
  Run(Storage(&ExecuteSetStorageItem, "localStorage"), R"({"key":"only","value":"local"})");
  // Empty since the loop cleared it; the key just stored is in localStorage alone.
  EXPECT_EQ(Run(Storage(&ExecuteGetStorageKeys, "sessionStorage")), "[]");
}

TEST_F(PageCommandsBrowserTest, TypedShiftHoldsForTheNextTypeCommand) {
  Evaluate("document.getElementById('field').focus()");
  // U+E008 is Shift. It types nothing itself but stays held in session_, so the next "ab" comes
  // out as "AB".
  EXPECT_EQ(Run(&ExecuteType, R"({"value":["\ue008"]})"), "<none>");
  EXPECT_EQ(Run(&ExecuteType, R"({"value":["ab"]})"), "<none>");
  EXPECT_EQ(Evaluate("document.getElementById('field').value"), R"("AB")");
}

TEST_F(PageCommandsBrowserTest, ActiveElementIsTheFocusedOne) {
  std::unique_ptr<ostrel::Value> field;
  ASSERT_TRUE(
      view_->CallFunction("", "function() { return document.getElementById('field'); }", ostrel::ListValue(), &field)
          .IsOk());
  // Nothing has been focused yet, so the answer must be some other element; this keeps the last
  // check from passing by chance.
  EXPECT_NE(Run(&ExecuteGetActiveElement), SerializeValue(*field));
  Evaluate("document.getElementById('field').focus()");
  EXPECT_EQ(Run(&ExecuteGetActiveElement), SerializeValue(*field));
}

TEST_F(PageCommandsBrowserTest, DevToolsCommandsPassThrough) {
  // The browser works out 6 * 7, and its whole reply comes back, not just the 42.
  EXPECT_EQ(Run(&ExecuteSendCommandAndGetResult,
                R"({"cmd":"Runtime.evaluate","params":{"expression":"6 * 7","returnByValue":true}})"),
            R"({"result":{"description":"42","type":"number","value":42}})");
  // No value comes back, so the check below reads window.seen to show that the expression ran.
  EXPECT_EQ(Run(&ExecuteSendCommand, R"({"cmd":"Runtime.evaluate","params":{"expression":"window.seen = 1"}})"),
            "<none>");
  EXPECT_EQ(Evaluate("window.seen"), "1");
  EXPECT_THAT(Run(&ExecuteSendCommand, R"({"cmd":"No.suchMethod","params":{}})"), HasSubstr("wasn't found"));
}

}  // namespace
