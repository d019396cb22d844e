/*
 * Runs scripts through a WebViewImpl in a browser, on pages from a local test server, and checks
 * what comes back: plain values, element references, error statuses and async answers. The fixture
 * opens a view on one of kPages and folds a call's status and value into one string, so a test
 * compares JSON text and error messages in the same way. A reference gained from one call is
 * spliced as text into the argument list of a later one, so the order of calls within a test
 * matters. Frame tests first turn an iframe into a frame id and pass that id to the same helpers.
 */
#include <map>
#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// The key that the WebDriver standard gives to element references. The async test below spells it
// out again inside a regular expression, so the two must stay the same.
constexpr char kW3cKey[] = "element-6066-11e4-a52e-4f735466cecf";
// Bounds each navigation, and also each script of the user-script test.
const ostrel::TimeDelta kLoadTimeout = ostrel::TimeDelta::FromSeconds(30);

// The cross-site frame takes the page's own port on "localhost", another site,
// so that the browser runs it as a target of its own.
const std::map<std::string, TestPage> kPages = {
    {"/page",
     "<div id='a'>A</div><div id='b'>B</div><div id='host'></div>"
     "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML ="
     " '<span id=\"inner\">in</span>';</script>"},
    {"/other", "<p>other</p>"},
    {"/child", "<div id='c'>child</div>"},
    {"/same-site", "<iframe src='/child'></iframe>"},
    {"/cross-site",
     "<body><script>const frame = document.createElement('iframe');"
     " frame.src = 'http://localhost:' + location.port + '/child';"
     " document.body.appendChild(frame);</script></body>"},
};

// The members are destroyed in reverse order, so the browser page goes before the server that
// feeds it.
class WebViewScriptBrowserTest : public testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so tests may rely on a
  // started browser.
  void SetUp() override { ASSERT_TRUE(page_.Start()); }

  // A connected view of the browser's first page, at `path`.
  std::unique_ptr<WebViewImpl> OpenPage(const std::string& path, bool w3c = true) {
    std::unique_ptr<WebViewImpl> view = page_.OpenPage({.w3c = w3c});
    // A null view is handed on to the test, which must check it before use.
    if (!view) return nullptr;
    Status status = Navigate(view.get(), path);
    // ASSERT macros return void and can't be used in a function that returns a value. A failed
    // navigation is therefore recorded, but the view is still returned and the test goes on.
    EXPECT_TRUE(status.IsOk()) << status.message();
    return view;
  }

  // Each call makes a new Timeout, so a second navigation in a test has the full 30 seconds again.
  Status Navigate(WebView* view, const std::string& path) {
    return BrowserPage::Navigate(view, pages_.Url(path), Timeout(kLoadTimeout));
  }

  // What the function gave as JSON, or its error message.
  static std::string Call(WebView* view, const std::string& function, const std::string& args = "[]",
                          const std::string& frame = "") {
    std::unique_ptr<ostrel::Value> value;
    // A unique_ptr can't be copied, so Outcome takes value by reference and sees what the call
    // stored, whichever argument is evaluated first.
    return Outcome(view->CallFunction(frame, function, ParseList(args), &value), value);
  }

  // The frame id of the page's only iframe.
  static std::string FrameOfIframe(WebView* view) {
    std::string frame;
    // The empty frame id runs the function in the page's own document, which is where the iframe
    // element is.
    Status status = view->GetFrameByFunction("", "function() { return document.querySelector('iframe'); }",
                                             ParseList("[]"), &frame);
    // Only recorded, as in OpenPage; callers also assert that the id isn't empty before they use
    // it.
    EXPECT_TRUE(status.IsOk()) << status.message();
    return frame;
  }

  TestPageServer pages_{kPages};
  BrowserPage page_;
};

TEST_F(WebViewScriptBrowserTest, FunctionsReturnPlainValuesAsTheyAre) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/page");
  ASSERT_TRUE(view);
  // JSON has no undefined, so inside a list it becomes null and keeps its place: seven items go in
  // and seven come out.
  EXPECT_EQ(Call(view.get(), "function() { return [1, 2.5, 'x', true, null, undefined, {a: {b: [3]}}]; }"),
            R"([1,2.5,"x",true,null,null,{"a":{"b":[3]}}])");
  // The argument list is spread over the parameters: a is 40 and b is 2, which gives 42.
  EXPECT_EQ(Call(view.get(), "function(a, b) { return a + b; }", "[40, 2]"), "42");
  // The same object twice is no cycle.
  EXPECT_EQ(Call(view.get(), "function() { const x = {n: 1}; return [x, x]; }"), R"([{"n":1},{"n":1}])");
  // A Set would be an empty object to plain JSON conversion; here it must come back as a list of
  // its items.
  EXPECT_EQ(Call(view.get(), "function() { return new Set(['s']); }"), R"(["s"])");

  std::unique_ptr<ostrel::Value> value;
  ASSERT_TRUE(view->EvaluateScript("", "undefined", false, &value).IsOk());
  // A script that gives undefined still yields a value object of type none, not a null pointer.
  EXPECT_TRUE(value->is_none());
}

// Runs once for each dialect, because both the key and the form of the id depend on the w3c flag
// the view was opened with.
TEST_F(WebViewScriptBrowserTest, ElementsComeBackAsReferencesThatKeepTheirIds) {
  struct Case {
    bool w3c;
    const char* key;
    // The W3C pattern is a version 4 UUID: the third group starts with 4 and the fourth with 8, 9,
    // a or b. The other pattern ends in a counter of 1 or 2, since the ids checked belong to the
    // first two elements asked for: 0.123-2 matches and 0.123-3 doesn't.
    const char* id_pattern;
  } cases[] = {
      {true, kW3cKey, "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"},
      {false, "ELEMENT", "^0\\.[0-9]+-[12]$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::unique_ptr<WebViewImpl> view = OpenPage("/page", c.w3c);
    ASSERT_TRUE(view);
    const std::string get_a = "function() { return document.getElementById('a'); }";
    const std::string first = Call(view.get(), get_a);
    const std::string second = Call(view.get(), "function() { return document.getElementById('b'); }");
    // Asking for the same node again must find its existing id rather than make a new one, so the
    // whole reference text is equal.
    EXPECT_EQ(Call(view.get(), get_a), first);
    EXPECT_NE(first, second);

    for (const std::string& reference : {first, second}) {
      std::unique_ptr<ostrel::Value> parsed = ostrel::JsonReader::Read(reference);
      ASSERT_TRUE(parsed && parsed->is_dict()) << reference;
      // The reference holds the key of its own dialect and nothing else; a reply carrying both
      // keys would have size 2.
      ASSERT_EQ(parsed->GetDict().size(), 1u) << reference;
      std::string id;
      ASSERT_TRUE(parsed->GetDict().GetStringWithoutPathExpansion(c.key, &id)) << reference;
      EXPECT_THAT(id, MatchesRegex(c.id_pattern));
    }
    // A reference passed in is the node again.
    EXPECT_EQ(Call(view.get(), "function(e) { return e.id; }", "[" + first + "]"), R"("a")");
  }
}

TEST_F(WebViewScriptBrowserTest, NodesInsideShadowTreesAreAttachedButRemovedOnesAreStale) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/page");
  ASSERT_TRUE(view);
  const std::string inner =
      Call(view.get(), "function() { return document.getElementById('host').shadowRoot.firstChild; }");
  // The node is found only if the attachment check crosses the shadow boundary:
  // document.contains() is false for a node inside a shadow tree, even when its host is in the
  // document.
  EXPECT_EQ(Call(view.get(), "function(e) { return e.id; }", "[" + inner + "]"), R"("inner")");
  const std::string shadow_root = Call(view.get(), "function() { return document.getElementById('host').shadowRoot; }");
  // A shadow root comes back under the same key as an element.
  EXPECT_THAT(shadow_root, HasSubstr(kW3cKey));

  const std::string a = Call(view.get(), "function() { return document.getElementById('a'); }");
  // The element is still attached when this call starts, so the call succeeds; remove() gives
  // undefined, which reads as null. Only the next use of the reference fails.
  EXPECT_EQ(Call(view.get(), "function(e) { e.remove(); }", "[" + a + "]"), "null");
  EXPECT_EQ(Call(view.get(), "function(e) { return e.id; }", "[" + a + "]"),
            "stale element reference: element is not attached to the page document");
  // A detached node that a function returns fails on the way out, with another message than a
  // detached node passed in.
  EXPECT_EQ(Call(view.get(), "function() { return document.createElement('p'); }"),
            "stale element reference: stale element not found");
  // An id that was never handed out gets the same answer as a removed node, so a client can't tell
  // the two apart.
  EXPECT_EQ(Call(view.get(), "function(e) { return e; }", R"([{")" + std::string(kW3cKey) + R"(": "unknown"}])"),
            "stale element reference: element is not attached to the page document");
}

TEST_F(WebViewScriptBrowserTest, AReferenceFromAnEarlierPageIsStale) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/page");
  ASSERT_TRUE(view);
  const std::string a = Call(view.get(), "function() { return document.getElementById('a'); }");
  // Asserted, because with the old page still loaded the reference would work and the next check
  // would mislead.
  ASSERT_TRUE(Navigate(view.get(), "/other").IsOk());
  EXPECT_EQ(Call(view.get(), "function(e) { return e.id; }", "[" + a + "]"),
            "stale element reference: element is not attached to the page document");
}

TEST_F(WebViewScriptBrowserTest, FailuresInThePageBecomeTheirStatus) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/page");
  ASSERT_TRUE(view);
  struct Case {
    const char* function;
    const char* outcome;
  } cases[] = {
      {"function() { const o = {}; o.self = o; return o; }", "javascript error: circular reference"},
      {"function() { const o = {}; Object.defineProperty(o, 'bad', {enumerable: true, get() { throw 1; }});"
       " return o; }",
       "javascript error: error reading property"},
      {"function() { throw new Error('boom'); }", "javascript error: boom"},
      {"function() { return Promise.reject(new TypeError('later')); }", "javascript error: later"},
      {"function() { throw 'plain text'; }", "javascript error: plain text"},
      // An atom's error keeps its code.
      {"function() { const e = new Error('gone'); e.code = 7; throw e; }", "no such element: gone"},
      // Codes that are not the driver's, or 0, are no success and no other error.
      {"function() { const e = new Error('zero'); e.code = 0; throw e; }", "javascript error: zero"},
      {"function() { const e = new Error('odd'); e.code = 4242; throw e; }", "javascript error: odd"},
      {"function() { document.body.removeChild(document.createElement('p')); }",
       "javascript error: Failed to execute 'removeChild' on 'Node': The node to be removed is not a child of this "
       "node."},
  };
  // The cases share one page, so this also shows that a failed call leaves the view usable for the
  // next one.
  for (const Case& c : cases) {
    EXPECT_EQ(Call(view.get(), c.function), c.outcome) << c.function;
  }
  // To JavaScript's typeof, null is an object, so a search of the arguments for references must
  // step over it, here two levels down, instead of reading its properties.
  EXPECT_EQ(Call(view.get(), "function(s) { return 1; }", R"([{"x": [1, {"y": null}]}])"), "1");

  std::unique_ptr<ostrel::Value> value;
  // A parse error in a bare expression is an unknown error, unlike the javascript error of a
  // failing function. Only the start is compared, as the rest is the browser's wording.
  EXPECT_THAT(view->EvaluateScript("", "(", false, &value).message(),
              HasSubstr("unknown error: Runtime.evaluate threw exception: SyntaxError"));
}

TEST_F(WebViewScriptBrowserTest, UserScriptsRunAsAsyncFunctionBodies) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/page");
  ASSERT_TRUE(view);
  struct Case {
    const char* script;
    const char* outcome;
  } cases[] = {
      {"return arguments[0] + 1;", "2"},
      {"return await new Promise(resolve => setTimeout(() => resolve('awaited'), 10));", R"("awaited")"},
      {"return document.getElementById('b').textContent;", R"("B")"},
      {"return (;", "<syntax error>"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ostrel::Value> value;
    // Each script gets the argument list [1], so arguments[0] + 1 in the first case is 2.
    Status status = view->CallUserSyncScript("", c.script, ParseList("[1]"), kLoadTimeout, &value);
    // This outcome is a marker, not an expected text: the status code alone is checked, since the
    // wording of the syntax error is the browser's.
    if (std::string(c.outcome) == "<syntax error>") {
      EXPECT_EQ(status.code(), kJavaScriptError) << status.message();
    } else {
      ASSERT_TRUE(status.IsOk()) << c.script << ": " << status.message();
      EXPECT_EQ(ToJson(value.get()), c.outcome);
    }
  }
}

TEST_F(WebViewScriptBrowserTest, AsyncScriptsAnswerThroughTheirCallbackOrTimeOut) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/page");
  ASSERT_TRUE(view);
  std::unique_ptr<ostrel::Value> value;
  // The callback is added after the caller's arguments: x is 3 and arguments[1] is the callback.
  // The answer comes 150 ms later and holds an element, so async results must be converted to
  // references too.
  Status status = view->CallUserAsyncFunction(
      "",
      "function(x) { const done = arguments[arguments.length - 1]; setTimeout(() => done([x, document.body]), 150); }",
      ParseList("[3]"), ostrel::TimeDelta::FromSeconds(10), &value);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_THAT(ToJson(value.get()), MatchesRegex(R"(\[3,\{"element-6066-11e4-a52e-4f735466cecf":"[-0-9a-f]+"\}\])"));

  // The first script never answers; its late callback must not answer the second.
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  const ostrel::TimeDelta timeout = ostrel::TimeDelta::FromMilliseconds(300);
  // Keeps its callback in window.late without calling it, so the wait can only end by timeout and
  // the next script can call the callback late.
  EXPECT_EQ(view->CallUserAsyncFunction("", "function() { window.late = arguments[arguments.length - 1]; }",
                                        ParseList("[]"), timeout, &value)
                .code(),
            kTimeout);
  // Only a lower bound is checked, because a busy machine may take any time longer than the 300
  // ms.
  EXPECT_GE(ostrel::TimeTicks::Now() - start, timeout);
  // With no arguments the callback is arguments[0]. The old callback is called at once and the new
  // one 50 ms later, so if the old one were still heard, the result would be "stale".
  status = view->CallUserAsyncFunction(
      "", "function() { const done = arguments[0]; window.late('stale'); setTimeout(() => done('fresh'), 50); }",
      ParseList("[]"), ostrel::TimeDelta::FromSeconds(10), &value);
  ASSERT_TRUE(status.IsOk()) << status.message();
  EXPECT_EQ(ToJson(value.get()), R"("fresh")");

  // The driver's own functions may fail with a code of their own.
  status = view->CallAsyncFunction(
      "", "function() { const e = new Error('atom failed'); e.code = 7; arguments[arguments.length - 1](e); }",
      ParseList("[]"), ostrel::TimeDelta::FromSeconds(10), &value);
  EXPECT_EQ(status.code(), kNoSuchElement);
  // The page's stack trace follows the message and varies, so only the part up to its heading is
  // compared.
  EXPECT_THAT(status.message(), HasSubstr("atom failed\nJavaScript stack:\n"));
}

TEST_F(WebViewScriptBrowserTest, ScriptsRunInASameSiteChildFrame) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/same-site");
  ASSERT_TRUE(view);
  const std::string frame = FrameOfIframe(view.get());
  ASSERT_FALSE(frame.empty());
  // A frame of the same site has no target of its own, so the page's view must reach it by the
  // frame id alone.
  EXPECT_FALSE(view->IsFrameTarget(frame));
  EXPECT_EQ(Call(view.get(), "function() { return document.getElementById('c').textContent; }", "[]", frame),
            R"("child")");
  std::string not_a_frame;
  // An element that is no frame and a null result both give no such frame, but only the element
  // adds a detail to the message.
  EXPECT_EQ(
      view->GetFrameByFunction("", "function() { return document.body; }", ParseList("[]"), &not_a_frame).message(),
      "no such frame: element is not a frame");
  EXPECT_EQ(view->GetFrameByFunction("", "function() { return null; }", ParseList("[]"), &not_a_frame).message(),
            "no such frame");
}

TEST_F(WebViewScriptBrowserTest, ScriptsRunInACrossSiteFrameTarget) {
  std::unique_ptr<WebViewImpl> view = OpenPage("/cross-site");
  ASSERT_TRUE(view);
  const std::string frame = FrameOfIframe(view.get());
  ASSERT_FALSE(frame.empty());
  const ostrel::TimeTicks deadline = ostrel::TimeTicks::Now() + ostrel::TimeDelta::FromSeconds(10);
  // The page's script adds the frame, and its target may be announced after the page has loaded.
  // The loop handles the events received so far, then checks again, for at most 10 seconds.
  while (!view->IsFrameTarget(frame) && ostrel::TimeTicks::Now() < deadline) {
    ASSERT_TRUE(view->HandleReceivedEvents().IsOk());
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(50));
  }
  // The loop also ends at the deadline, so the result is checked once more.
  ASSERT_TRUE(view->IsFrameTarget(frame));

  // The host name proves where the function ran, since the frame is the document loaded from
  // localhost.
  EXPECT_EQ(
      Call(view.get(), "function() { return location.hostname + ' ' + document.getElementById('c').id; }", "[]", frame),
      R"("localhost c")");
  std::unique_ptr<ostrel::Value> value;
  // A bare expression takes another path than a function call, so it is checked against the frame
  // target as well.
  ASSERT_TRUE(view->EvaluateScript(frame, "document.getElementById('c').textContent", false, &value).IsOk());
  EXPECT_EQ(ToJson(value.get()), R"("child")");
  // A reference made in the frame works there.
  const std::string c = Call(view.get(), "function() { return document.getElementById('c'); }", "[]", frame);
  EXPECT_EQ(Call(view.get(), "function(e) { return e.textContent; }", "[" + c + "]", frame), R"("child")");
}

}  // namespace
