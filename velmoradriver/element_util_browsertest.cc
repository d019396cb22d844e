/*
 * Runs the element helpers against a live browser, on small pages served from kPages. The fixture
 * makes its own session current, opens a page per test, and offers helpers that turn script
 * expressions into element ids, run searches and send mouse clicks. Results come back through
 * scripts: a search as the ids of the found nodes, a click as what the page's handlers recorded,
 * so a returned point is judged by where a click there lands. A page must be opened before frames
 * are entered, and frames are entered from the outside in, since the session's frame stack decides
 * where the helpers look.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/support/browser_page.h"
#include "tests/support/test_page_server.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/ui_events.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const ostrel::TimeDelta kLoadTimeout = ostrel::TimeDelta::FromSeconds(30);

// The frames sit below the first screen, inside frame elements with borders
// and padding, so that every level must be scrolled and measured.
const std::map<std::string, TestPage> kPages = {
    {"/find",
     "<div id='root'><p id='p1'>one</p><a id='l1' href='#'>Go there</a><b id='b1'>b</b></div>"
     "<p id='p2'>two</p><div id='host'></div>"
     "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML ="
     " '<div id=\"inner\"><p id=\"sp\">shadow</p><b id=\"sb\">b</b></div>';</script>"},
    {"/many",
     "<div id='list'></div><script>const list = document.getElementById('list');"
     " for (let i = 0; i < 10000; i++) list.appendChild(document.createElement('span'));</script>"},
    {"/outer",
     "<style>iframe { border: 2px solid; padding: 3px; margin-left: 20px; }</style>"
     "<script>window.clicks = [];</script>"
     "<div style='height: 1500px'></div><iframe src='/middle' width='400' height='300'></iframe>"
     "<div style='height: 1500px'></div>"},
    {"/middle",
     "<style>body { margin: 0; } iframe { border: 4px solid; padding: 1px; }</style>"
     "<div style='height: 600px'></div><iframe src='/inner' width='300' height='200'></iframe>"},
    {"/map",
     "<script>window.clicks = [];</script><div style='height: 1500px'></div>"
     "<img usemap='#m' width='100' height='100' style='background: blue'>"
     "<map name='m'><area id='right' shape='rect' coords='60,10,90,40' href='#'"
     " onclick='window.clicks.push(\"right\"); return false'></map>"},
    {"/inner",
     "<div style='height: 500px'></div>"
     "<button id='target' onclick='window.top.clicks.push(\"target\")'>Press</button>"
     "<div style='height: 500px'></div>"},
};

// The ids of the elements found, joined with ",".
constexpr char kIdsOf[] = "function(found) { return [].concat(found).map(e => e.id).join(','); }";

// Covers the viewport of the document it runs in, for `ms` milliseconds when
// that is given.
constexpr char kAddOverlay[] =
    "function(ms) {"
    "  const overlay = document.createElement('div');"
    "  overlay.style = 'position: fixed; left: 0; top: 0; width: 100%; height: 100%; z-index: 9';"
    "  document.body.appendChild(overlay);"
    "  if (ms) setTimeout(() => overlay.remove(), ms);"
    "}";

class ElementUtilBrowserTest : public testing::Test {
 protected:
  ElementUtilBrowserTest() : session_("id", "host") {
    // Selects the W3C element key and makes CheckElement test the form of ids. GetElementKey reads
    // the calling thread's session, so ElementId below depends on both this flag and the next
    // call.
    session_.w3c = true;
    SetCurrentSession(&session_);
  }
  // The thread's pointer is cleared while session_ still exists; members are destroyed only after
  // this body has run.
  ~ElementUtilBrowserTest() override { SetCurrentSession(nullptr); }

  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests may use view_ without
    // checking it.
    ASSERT_TRUE(browser_.Start());
    view_ = browser_.OpenPage();
    ASSERT_TRUE(view_);
  }

  void Open(const std::string& path) {
    const Status status = BrowserPage::Navigate(view_.get(), pages_.Url(path), Timeout(kLoadTimeout));
    ASSERT_TRUE(status.IsOk()) << path << ": " << status.message();
  }

  // What `function` gave in `frame`, as JSON, or its error message.
  std::string Call(const std::string& function, const std::string& args = "[]", const std::string& frame = "") {
    std::unique_ptr<ostrel::Value> value;
    return Outcome(view_->CallFunction(frame, function, ParseList(args), &value), value);
  }

  // The id of the element that `expression` gives in `frame`.
  std::string ElementId(const std::string& expression, const std::string& frame = "") {
    std::unique_ptr<ostrel::Value> value;
    // The element comes back as a reference dictionary, and its id is read under the session's
    // key. The check is an EXPECT because ASSERT needs a function returning void; on failure the
    // id stays empty and the test goes on.
    const Status status = view_->CallFunction(frame, "function() { return " + expression + "; }", {}, &value);
    std::string id;
    EXPECT_TRUE(status.IsOk() && value && value->is_dict() &&
                value->GetDict().GetStringWithoutPathExpansion(GetElementKey(), &id))
        << expression << ": " << Outcome(status, value);
    return id;
  }

  // The ids of what the search found, or its error message.
  std::string Found(bool only_one, const std::string& strategy, const std::string& selector,
                    const std::string* root = nullptr) {
    ostrel::DictionaryValue params;
    params.SetString("using", strategy);
    params.SetString("value", selector);
    std::unique_ptr<ostrel::Value> value;
    const Status status = FindElementsByLocator(50, only_one, root, &session_, view_.get(), params, &value);
    if (status.IsError()) return status.message();
    // The search result becomes the single argument of kIdsOf, whose concat accepts both shapes:
    // one reference turns into a list of one, and a list stays as it is.
    const std::string ids = Call(kIdsOf, "[" + ToJson(value.get()) + "]");
    // Call answers JSON, so the quotes around the string are cut off: seven characters for "p1,p2"
    // with its quotes give substr(1, 5). An empty list gives two quotes and thus an empty string.
    return ids.substr(1, ids.size() - 2);
  }

  // Enters the only iframe of the current frame, as the frame switch does.
  void EnterFrame(const std::string& marker) {
    // Taken before the stack grows, because the iframe element lives in the parent's document:
    // both the lookup and the marker attribute must go there.
    const std::string parent = session_.GetCurrentFrameId();
    std::string frame;
    const Status status = view_->GetFrameByFunction(parent, "function() { return document.querySelector('iframe'); }",
                                                    ParseList("[]"), &frame);
    ASSERT_TRUE(status.IsOk()) << status.message();
    ASSERT_EQ(Call("function(id) { document.querySelector('iframe').setAttribute('vq_frame_id_', id); }",
                   "[\"" + marker + "\"]", parent),
              "null");
    // From here on GetCurrentFrameId answers the new frame, so a second call looks for its iframe
    // inside this one. The marker stored here matches the attribute just set on the frame element.
    session_.frame_stack.emplace_back(parent, frame, marker);
  }

  // Clicks at `point` of the top-level viewport and answers what the page
  // recorded.
  std::string ClickAt(const Point& point) {
    // Press and release at the same point make one click, which runs the onclick handlers of the
    // pages.
    const std::vector<MouseEvent> events = {
        MouseEvent(kPressedMouseEventType, kLeftMouseButton, point.x, point.y, 0, 1, 1),
        MouseEvent(kReleasedMouseEventType, kLeftMouseButton, point.x, point.y, 0, 0, 1)};
    const Status status = view_->DispatchMouseEvents(events, "", /*async_dispatch_events=*/false);
    EXPECT_TRUE(status.IsOk()) << status.message();
    // splice(0) empties the record as it reads it, so each call reports only clicks since the last
    // one. The array is read in the top-level document, where the innermost button also writes
    // through window.top. The answer keeps its JSON quotes.
    return Call("function() { return window.clicks.splice(0).join(','); }");
  }

  // The button of the innermost frame, with both frames entered.
  std::string EnterNestedFrames() {
    Open("/outer");
    EnterFrame("m1");
    EnterFrame("m2");
    return ElementId("document.getElementById('target')", session_.GetCurrentFrameId());
  }

  // Members are destroyed in reverse order: the view goes before the browser, and the page server
  // outlives both.
  TestPageServer pages_{kPages};
  BrowserPage browser_;
  std::unique_ptr<WebViewImpl> view_;
  Session session_;
};

// Runs each locator twice, for the whole list and for one element. The shadow tree repeats the p
// and b tags, so a document search that wrongly entered it would also return sp or sb.
TEST_F(ElementUtilBrowserTest, EachStrategyFindsFromTheDocumentOrBelowARoot) {
  Open("/find");
  const std::string root = ElementId("document.getElementById('root')");
  const std::string shadow_root = ElementId("document.getElementById('host').shadowRoot.getElementById('inner')");
  struct Case {
    const char* strategy;
    const char* selector;
    const std::string* root;
    // The ids in document order. The single search must give the first: for "p1,p2" the comma is
    // at 2, which leaves "p1"; without a comma find gives npos and the whole string stays.
    const char* all;
  } cases[] = {
      {"css selector", "p", nullptr, "p1,p2"},
      {"css selector", "p", &root, "p1"},
      {"css selector", "p", &shadow_root, "sp"},
      {"link text", "Go there", nullptr, "l1"},
      {"partial link text", "there", &root, "l1"},
      {"tag name", "b", nullptr, "b1"},
      {"tag name", "b", &shadow_root, "sb"},
      {"xpath", "//p", nullptr, "p1,p2"},
      {"xpath", ".//b", &root, "b1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.strategy) + " " + c.selector + (c.root ? " below a root" : ""));
    const std::string all = c.all;
    EXPECT_EQ(Found(false, c.strategy, c.selector, c.root), all);
    EXPECT_EQ(Found(true, c.strategy, c.selector, c.root), all.substr(0, all.find(',')));
  }
}

// The element appears after 300 ms, well inside the wait of one second. The list search must keep
// trying too, instead of answering with its first empty list.
TEST_F(ElementUtilBrowserTest, AnElementAddedDuringTheImplicitWaitIsFound) {
  Open("/find");
  session_.implicit_wait = ostrel::TimeDelta::FromSeconds(1);
  for (const bool only_one : {true, false}) {
    SCOPED_TRACE(only_one);
    // Removes the element of the previous round first, or the second search would find it at once
    // and prove nothing about waiting.
    ASSERT_EQ(Call("function() { document.getElementById('late')?.remove(); setTimeout(() => {"
                   " const late = document.createElement('i'); late.id = 'late';"
                   " document.body.appendChild(late); }, 300); }"),
              "null");
    EXPECT_EQ(Found(only_one, "css selector", "#late"), "late");
  }
}

// Finding nothing is an error for a single element but a successful empty list for many. An error
// would show its message in place of the empty string.
TEST_F(ElementUtilBrowserTest, NothingFoundWithinTheWaitAndBadSelectors) {
  Open("/find");
  session_.implicit_wait = ostrel::TimeDelta::FromMilliseconds(200);
  EXPECT_EQ(Found(true, "css selector", "#never"),
            R"(no such element: Unable to locate element: {"method":"css selector","selector":"#never"})");
  EXPECT_EQ(Found(false, "css selector", "#never"), "");
  EXPECT_THAT(Found(true, "css selector", "p[["), StartsWith("invalid selector: "));
  EXPECT_THAT(Found(false, "xpath", "//p["), StartsWith("invalid selector: "));

  // The id is fetched while the element is attached and used after its removal. It still has the
  // valid form, so the failure comes from looking the node up and not from the form check.
  const std::string gone = ElementId("document.getElementById('root')");
  ASSERT_EQ(Call("function() { document.getElementById('root').remove(); }"), "null");
  EXPECT_EQ(Found(false, "css selector", "p", &gone),
            "stale element reference: element is not attached to the page document");
}

// Ten thousand references come back twice with the same ids: the node-to-id
// map answers each node's id. (bench/find_elements_benchmark compares the
// times of the two searches.)
TEST_F(ElementUtilBrowserTest, ManyElementsKeepTheirIdsFromOneSearchToTheNext) {
  Open("/many");
  ostrel::DictionaryValue params;
  params.SetString("using", "tag name");
  params.SetString("value", "span");
  std::unique_ptr<ostrel::Value> first;
  std::unique_ptr<ostrel::Value> second;
  ASSERT_TRUE(FindElementsByLocator(50, false, nullptr, &session_, view_.get(), params, &first).IsOk());
  ASSERT_TRUE(FindElementsByLocator(50, false, nullptr, &session_, view_.get(), params, &second).IsOk());
  ASSERT_TRUE(first->is_list());
  // The size is checked as well, since two empty lists would also compare equal below.
  EXPECT_EQ(first->GetList().size(), 10000u);
  EXPECT_TRUE(*first == *second);
}

// The button lies below the first screen at each of the three levels, so a right point needs
// scrolling in each document and the offsets, borders and padding of both iframes. The click
// proves the sum without fixed coordinates.
TEST_F(ElementUtilBrowserTest, ClickPointsInNestedFramesReachTheElement) {
  const std::string target = EnterNestedFrames();
  Point clickable;
  ASSERT_TRUE(GetElementClickableLocation(&session_, view_.get(), target, &clickable).IsOk());
  EXPECT_EQ(ClickAt(clickable), R"("target")");

  // Scrolled away again, the centre in view comes back with a fresh scroll.
  ASSERT_EQ(Call("function() { window.scrollTo(0, 0); }"), "null");
  Point center;
  ASSERT_TRUE(GetElementLocationInViewCenter(&session_, view_.get(), target, &center).IsOk());
  EXPECT_EQ(ClickAt(center), R"("target")");
}

// An area is scrolled into view through its image, and clicked in its own
// box.
TEST_F(ElementUtilBrowserTest, TheClickPointOfAnAreaLiesInItsOwnBox) {
  // The area spans 60 to 90 across the image, so its middle is (60 + 90) / 2 = 75. The image's own
  // middle, 50, would miss the area.
  Open("/map");
  const std::string area = ElementId("document.getElementById('right')");
  Point location;
  ASSERT_TRUE(GetElementClickableLocation(&session_, view_.get(), area, &location).IsOk());
  // The location is in viewport coordinates, so the image's left edge is subtracted to compare it
  // with the area's coords.
  EXPECT_EQ(Call("function(x) { return x - document.querySelector('img').getBoundingClientRect().left; }",
                 "[" + std::to_string(location.x) + "]"),
            "75");
  EXPECT_EQ(ClickAt(location), R"("right")");
}

TEST_F(ElementUtilBrowserTest, AnOverlayInterceptsTheClickUnlessItGoesWithinASecond) {
  const std::string target = EnterNestedFrames();
  const std::string inner = session_.GetCurrentFrameId();
  Point location;

  // This overlay removes itself after 300 ms, so the helper must try the hit test again instead of
  // failing on the first covered attempt.
  ASSERT_EQ(Call(kAddOverlay, "[300]", inner), "null");
  EXPECT_TRUE(GetElementClickableLocation(&session_, view_.get(), target, &location).IsOk());

  // Zero is falsy in the script, so no timer is set and this overlay stays until it is removed
  // below.
  ASSERT_EQ(Call(kAddOverlay, "[0]", inner), "null");
  Status status = GetElementClickableLocation(&session_, view_.get(), target, &location);
  EXPECT_EQ(status.code(), kElementClickIntercepted);
  EXPECT_THAT(status.message(), HasSubstr("Other element would receive the click: <div"));
  // Clears the inner document, so that the next failure can only come from the overlay in the
  // top-level one.
  ASSERT_EQ(Call("function() { document.querySelector('div[style*=fixed]').remove(); }", "[]", inner), "null");

  // Over the outermost frame element, in the top-level document.
  ASSERT_EQ(Call(kAddOverlay, "[0]"), "null");
  // The button is uncovered within its own frame now; the click is stopped further out, at the
  // frame element, which the message must mention.
  status = GetElementClickableLocation(&session_, view_.get(), target, &location);
  EXPECT_EQ(status.code(), kElementClickIntercepted);
  EXPECT_THAT(status.message(), HasSubstr("<iframe"));
}

}  // namespace
