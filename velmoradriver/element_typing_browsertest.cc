/*
 * Types into real elements of a loaded page and reads back what the keystrokes did to the
 * document. Type turns a JavaScript expression into an element id through ElementId, passes it to
 * ExecuteTypeElement, and the test then inspects the page with Evaluate. SetUp makes the session
 * current before an id is read, because the key that holds the id in a reference depends on the
 * current session.
 */
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/stub_browser.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/element_typing.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/json_text.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"

namespace {

// The input's caret starts at the front, where focusing it leaves it, so that
// typing shows whether the driver moved it to the end.
constexpr char kPage[] =
    "<html><body>"
    "<input id='input' value='abc'>"
    "<div id='region' contenteditable='true'><b id='child'>one</b> two</div>"
    "<div id='host'></div>"
    "<script>"
    "var input = document.getElementById('input');"
    "input.setSelectionRange(0, 0);"
    "var shadow = document.getElementById('host').attachShadow({mode: 'open'});"
    "shadow.innerHTML = \"<input id='inner'>\";"
    "window.inner = shadow.getElementById('inner');"
    "</script>"
    "</body></html>";

class ElementTypingBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    session_.w3c = true;
    session_.browser = std::make_unique<StubBrowser>();
    SetCurrentSession(&session_);
    ASSERT_TRUE(page_.Start());
    view_ = page_.OpenPage();
    ASSERT_TRUE(view_);
    ASSERT_TRUE(
        BrowserPage::Navigate(view_.get(), pages_.Url("/"), Timeout(ostrel::TimeDelta::FromSeconds(30))).IsOk());
  }
  // The session is a member of the fixture, so the current-session pointer must be cleared before
  // that member is destroyed.
  void TearDown() override { SetCurrentSession(nullptr); }

  // The id of the element that `expression` gives.
  std::string ElementId(const std::string& expression) {
    std::unique_ptr<ostrel::Value> result;
    EXPECT_TRUE(
        view_->CallFunction("", "function() { return " + expression + "; }", ostrel::ListValue(), &result).IsOk());
    std::string id;
    const ostrel::DictionaryValue* reference = result ? result->GetIfDict() : nullptr;
    EXPECT_TRUE(reference && reference->GetStringWithoutPathExpansion(GetElementKey(), &id)) << expression;
    return id;
  }

  Status Type(const std::string& expression, const std::string& text) {
    ostrel::DictionaryValue params;
    params.SetString("text", text);
    std::unique_ptr<ostrel::Value> value;
    return ExecuteTypeElement(&session_, view_.get(), ElementId(expression), params, &value);
  }

  // The answer is JSON text, so a string keeps its quotes. A failed script gives its error text,
  // which then shows up in the failed comparison.
  std::string Evaluate(const std::string& expression) {
    std::unique_ptr<ostrel::Value> result;
    Status status = view_->EvaluateScript("", expression, false, &result);
    return status.IsOk() && result ? SerializeValue(*result) : "error: " + status.message();
  }

  TestPageServer pages_{{{"/", kPage}}};
  BrowserPage page_;
  std::unique_ptr<WebViewImpl> view_;
  Session session_{"id", "host"};
};

TEST_F(ElementTypingBrowserTest, KeysGoAfterTheTextOfAnUnfocusedInput) {
  // With the caret left at offset 0 the value would become "deabc".
  ASSERT_TRUE(Type("document.getElementById('input')", "de").IsOk());
  EXPECT_EQ(Evaluate("document.getElementById('input').value"), R"("abcde")");
}

TEST_F(ElementTypingBrowserTest, EditableRegionTakesTheKeysAfterTheChildsContents) {
  // A caret at the end of the region would give "one twoX", and one at its start "Xone two".
  ASSERT_TRUE(Type("document.getElementById('child')", "X").IsOk());
  EXPECT_EQ(Evaluate("document.getElementById('region').textContent"), R"("oneX two")");
  EXPECT_EQ(Evaluate("document.activeElement.id"), R"("region")");
}

TEST_F(ElementTypingBrowserTest, InputInsideAShadowRootIsFocused) {
  // While this input has the focus, document.activeElement names its shadow host and not the
  // input.
  ASSERT_TRUE(Type("window.inner", "in the shadow").IsOk());
  EXPECT_EQ(Evaluate("window.inner.value"), R"("in the shadow")");
}

}  // namespace
