/*
 * Checks the element commands against a fake page that answers scripts from a table and records
 * what it was asked. A test sets `view_.respond`, calls Run with a handler and JSON parameters,
 * and compares one string holding both status and result. It can then look at `view_.scripts` to
 * see which functions ran with which arguments, or at `view_.captures` for the screenshot clip.
 * Both records grow from call to call, so tests that make several calls clear them before
 * expecting an exact list. The screenshot tests build on the same fixture with a page of fixed
 * geometry.
 */
#include "velmoradriver/element_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/activating_browser.h"
#include "tests/fakes/element_page_web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/scripts/injected_scripts.h"
#include "velmoradriver/session.h"

namespace {

using Answer = ElementPageWebView::Answer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Has the length that the W3C id check accepts; "not-an-id" below is refused for its length.
constexpr char kId[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
// The same id wrapped as a W3C element reference, in the exact form it takes in the recorded
// arguments. It must change together with kId.
constexpr char kReference[] = R"({"element-6066-11e4-a52e-4f735466cecf":"0f8fad5b-d9cb-469f-a165-70867728950e"})";

// The text must be a valid JSON object, as the parsed value is dereferenced and opened as a
// dictionary without a check.
ostrel::DictionaryValue Params(const std::string& json) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(json);
  return std::move(value->GetDict());
}

// An unset result becomes "(none)", which keeps it apart from a JSON null, printed as "null".
std::string Json(const std::unique_ptr<ostrel::Value>& value) {
  return value ? ElementPageWebView::ToJson(*value) : "(none)";
}

// Sessions are W3C ones by default; a test that needs the legacy behaviour turns `w3c` off itself.
class ElementCommandsTest : public testing::Test {
 protected:
  // The raw browser pointer is taken before the move, which leaves the local unique_ptr empty. The
  // session owns the browser from then on, so `browser_` is valid for as long as `session_` is.
  ElementCommandsTest() : session_("id", "host") {
    session_.w3c = true;
    auto browser = std::make_unique<ActivatingBrowser>();
    browser_ = browser.get();
    session_.browser = std::move(browser);
    SetCurrentSession(&session_);
  }
  // The current session points into this fixture, so it has to be cleared before the fixture's
  // members are destroyed.
  ~ElementCommandsTest() override { SetCurrentSession(nullptr); }

  // The status message and the result, as "message|result".
  std::string Run(const ElementCommand& handler, const std::string& params = "{}", const std::string& id = kId) {
    // Drops the result of the previous call, so that a handler that fails without setting one
    // shows "(none)" and not an old value.
    value_.reset();
    const Status status = handler.Run(&session_, &view_, id, Params(params), &value_);
    return (status.IsOk() ? std::string("ok") : status.message()) + "|" + Json(value_);
  }

  Session session_;
  ActivatingBrowser* browser_;
  ElementPageWebView view_;
  std::unique_ptr<ostrel::Value> value_;
};

// The wrapper needs a string: a number under "id" is passed over in favour of "element", and it is
// an error when neither holds a string.
TEST_F(ElementCommandsTest, TheWrapperTakesTheIdThenTheElementParameter) {
  std::vector<std::string> ids;
  // Stands in for a handler and only notes the id it was given, so the test sees the wrapper's
  // choice alone.
  const ElementCommand record = [&](Session*, WebView*, const std::string& id, const ostrel::DictionaryValue&,
                                    std::unique_ptr<ostrel::Value>*) {
    ids.push_back(id);
    return Status(kOk);
  };
  Timeout timeout;
  for (const char* params : {R"({"id": "a", "element": "b"})", R"({"id": 5, "element": "b"})", R"({"element": "c"})"}) {
    EXPECT_TRUE(ExecuteElementCommand(record, &session_, &view_, Params(params), &value_, &timeout).IsOk());
  }
  EXPECT_THAT(ids, ElementsAre("a", "b", "c"));
  const Status status = ExecuteElementCommand(record, &session_, &view_, Params(R"({"id": 5})"), &value_, &timeout);
  EXPECT_EQ(status.code(), kInvalidArgument);
  EXPECT_THAT(status.message(), HasSubstr("element identifier must be a string"));
}

TEST_F(ElementCommandsTest, ReadsRunTheirFunctionOnTheElementAndAnswerThePagesResult) {
  // Every script gets this same unusual object, so finding it in the result shows that the handler
  // passed the answer on unchanged.
  view_.respond = [](const std::string&, const std::string&) { return Answer(R"({"any": [1]})"); };
  struct Case {
    ElementCommand handler;
    std::string function;
  } cases[] = {
      {ExecuteGetElementText, JoinAtom(kGetTextAtom)},
      {ExecuteGetElementValue, "function(elem) { return elem['value'] }"},
      {ExecuteGetElementTagName, "function(elem) { return elem.tagName.toLowerCase() }"},
      {ExecuteIsElementSelected, JoinAtom(kIsSelectedAtom)},
      {ExecuteIsElementDisplayed, JoinAtom(kIsDisplayedAtom)},
      {ExecuteGetElementLocation, JoinAtom(kGetLocationAtom)},
      {ExecuteGetElementSize, JoinAtom(kGetSizeAtom)},
      {ExecuteSubmitElement, JoinAtom(kSubmitAtom)},
  };
  // Each handler must run exactly one function with the element reference as its sole argument.
  for (const Case& c : cases) {
    // Atoms are long scripts, so the first 40 characters are enough to tell which case failed.
    SCOPED_TRACE(c.function.substr(0, 40));
    view_.scripts.clear();
    EXPECT_EQ(Run(c.handler), R"(ok|{"any":[1]})");
    EXPECT_THAT(view_.scripts, ElementsAre(c.function + "|[" + kReference + "]"));
    // A malformed W3C id never reaches the page.
    view_.scripts.clear();
    EXPECT_THAT(Run(c.handler, "{}", "not-an-id"), HasSubstr("Element_id length is invalid"));
    EXPECT_THAT(view_.scripts, IsEmpty());
  }
}

TEST_F(ElementCommandsTest, AnXmlDocumentAnswersDisabledAndNoStyleWithoutAskingTheElement) {
  // Anything but the content type query is answered "red", so a handler that went on to ask the
  // element would give itself away in the result.
  view_.respond = [](const std::string& text, const std::string&) {
    return Answer(text == "document.contentType" ? R"("text/xml")" : R"("red")");
  };
  EXPECT_EQ(Run(ExecuteIsElementEnabled), "ok|false");
  EXPECT_EQ(Run(ExecuteGetElementCSSProperty, R"({"propertyName": "color"})"), R"(ok|"")");
  // One query per handler and nothing after it; the text behind the bar is empty because a plain
  // expression has no arguments.
  EXPECT_THAT(view_.scripts, ElementsAre("document.contentType|", "document.contentType|"));

  view_.respond = [](const std::string& text, const std::string&) {
    return Answer(text == "document.contentType" ? R"("text/html")" : R"("red")");
  };
  // The same request in an HTML document does reach the element and brings back its colour.
  EXPECT_EQ(Run(ExecuteGetElementCSSProperty, R"({"propertyName": "color"})"), R"(ok|"red")");
  EXPECT_EQ(Run(ExecuteGetElementCSSProperty), "invalid argument: missing 'propertyName'|(none)");
}

// No answer is set up, so each case yields null; what tells the two lookups apart is the function
// that was sent. "Checked" shows that the list is searched in lower case.
TEST_F(ElementCommandsTest, W3CAttributesOfTheBooleanListAnswerTrueOrNull) {
  struct Case {
    const char* name;
    const char* function;
  } cases[] = {
      {"Checked", "(elem, attribute) => elem.hasAttribute(attribute) ? 'true' : null"},
      {"readonly", "(elem, attribute) => elem.hasAttribute(attribute) ? 'true' : null"},
      {"href", "(elem, attribute) => elem.getAttribute(attribute)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_.scripts.clear();
    EXPECT_EQ(Run(ExecuteGetElementAttribute, std::string(R"({"name": ")") + c.name + "\"}"), "ok|null");
    // The page gets the name as it came.
    EXPECT_THAT(view_.scripts, ElementsAre(std::string(c.function) + "|[" + kReference + ",\"" + c.name + "\"]"));
  }
  EXPECT_EQ(Run(ExecuteGetElementAttribute), "invalid argument: missing 'name'|(none)");

  // A legacy session uses the attribute atom even for a name on the boolean list, writes the
  // reference under "ELEMENT" and accepts an id that is not in the W3C form.
  session_.w3c = false;
  view_.scripts.clear();
  EXPECT_EQ(Run(ExecuteGetElementAttribute, R"({"name": "checked"})", "legacy-id"), "ok|null");
  EXPECT_THAT(view_.scripts, ElementsAre(JoinAtom(kGetAttributeAtom) + R"(|[{"ELEMENT":"legacy-id"},"checked"])"));
}

TEST_F(ElementCommandsTest, PropertiesAreReadByName) {
  view_.respond = [](const std::string&, const std::string&) { return Answer("7"); };
  EXPECT_EQ(Run(ExecuteGetElementProperty, R"({"name": "tabIndex"})"), "ok|7");
  EXPECT_THAT(view_.scripts,
              ElementsAre(std::string("function(elem, name) { return elem[name] }|[") + kReference + ",\"tabIndex\"]"));
  // The name is required, and the handler fails before there is a result.
  EXPECT_EQ(Run(ExecuteGetElementProperty), "invalid argument: missing 'name'|(none)");
}

// Whole numbers come out as doubles, so x 1 is printed as 1.0. The failing cases each spoil one
// part: a location that is a list, then one missing key at a time.
TEST_F(ElementCommandsTest, TheRectIsMadeOfDoublesFromTheLocationAndSize) {
  struct Case {
    const char* location;
    const char* size;
    const char* outcome;
  } cases[] = {
      {R"({"x": 1, "y": 2})", R"({"width": 3, "height": 4.5})", R"(ok|{"height":4.5,"width":3.0,"x":1.0,"y":2.0})"},
      {R"([1, 2])", R"({"width": 3, "height": 4})", "unknown error: could not convert to DictionaryValue|(none)"},
      {R"({"y": 2})", R"({"width": 3, "height": 4})",
       "unknown error: x coordinate is missing in element location|(none)"},
      {R"({"x": 1})", R"({"width": 3, "height": 4})",
       "unknown error: y coordinate is missing in element location|(none)"},
      {R"({"x": 1, "y": 2})", R"({"width": 3})", "unknown error: height is missing in element size|(none)"},
      {R"({"x": 1, "y": 2})", R"({"height": 4})", "unknown error: width is missing in element size|(none)"},
  };
  for (const Case& c : cases) {
    // The lambda holds `c` by reference, which works because it is replaced in each round before
    // Run uses it. Only the location atom gets the location; any other script gets the size.
    view_.respond = [&](const std::string& function, const std::string&) {
      return Answer(function == JoinAtom(kGetLocationAtom) ? c.location : c.size);
    };
    EXPECT_EQ(Run(ExecuteGetElementRect), c.outcome);
  }
}

// Three states are told apart: a property with a value gives that value, an absent property gives
// an empty string, and a property without a value is an error.
TEST_F(ElementCommandsTest, AccessibleNameAndRoleComeFromTheNodesValue) {
  struct Case {
    const char* node;
    const char* label;
    const char* role;
  } cases[] = {
      {R"({"name": {"value": "Send"}, "role": {"value": "button"}})", R"(ok|"Send")", R"(ok|"button")"},
      {R"({})", R"(ok|"")", R"(ok|"")"},
      {R"({"name": {}, "role": {}})", "unknown error: No name value found in the node in HVX response|(none)",
       "unknown error: No role value found in the node in HVX response|(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    // The handlers look for the node inside a "nodes" list, so each case is wrapped in a list of
    // one.
    view_.respond = [&](const std::string&, const std::string&) {
      return Answer(std::string(R"({"nodes": [)") + c.node + "]}");
    };
    EXPECT_EQ(Run(ExecuteGetComputedLabel), c.label);
    EXPECT_EQ(Run(ExecuteGetComputedRole), c.role);
  }
}

TEST_F(ElementCommandsTest, ElementsAreEqualOnlyWhenTheirIdsAre) {
  // "no-such" is not a well-formed W3C id and still equals itself: the ids are compared as text,
  // neither checked nor looked up in the page.
  EXPECT_EQ(Run(ExecuteIsElementEqual, R"({"other": "no-such"})", "no-such"), "ok|true");
  EXPECT_EQ(Run(ExecuteIsElementEqual, R"({"other": "b"})", "a"), "ok|false");
  EXPECT_EQ(Run(ExecuteIsElementEqual, R"({"other": 1})"), "invalid argument: 'other' must be a string|(none)");
  EXPECT_THAT(view_.scripts, IsEmpty());
}

TEST_F(ElementCommandsTest, TheLocationInViewIsTheScrolledTopLeft) {
  // The region script is answered with a rectangle for scrolling; the point given to the other
  // script is the one that must come back.
  view_.respond = [](const std::string& function, const std::string&) {
    return Answer(function == kGetElementRegionScript ? R"({"left": 0, "top": 0, "width": 10, "height": 10})"
                                                      : R"({"x": 4, "y": 9})");
  };
  // The numbers stay integers here, since the point is passed on as the page gave it.
  EXPECT_EQ(Run(ExecuteGetElementLocationInView), R"(ok|{"x":4,"y":9})");
}

// A page scrolled to (100, 2000) whose viewport is 800 x 600 at the given
// pixel ratio, with the element's top-left at (30, 40) in the viewport.
class ElementScreenshotTest : public ElementCommandsTest {
 protected:
  // Both arguments are JSON text pasted into the answers, which lets a test pass a string where
  // the page should give a number.
  void ShowElement(const std::string& size, const std::string& device_pixel_ratio) {
    // Captures by value, because the lambda stays in `view_` after this function's parameters are
    // gone.
    view_.respond = [=](const std::string& text, const std::string&) {
      if (text == kGetElementRegionScript) return Answer(R"({"left": 0, "top": 0, "width": 1, "height": 1})");
      if (text == JoinAtom(kGetLocationInViewAtom)) return Answer(R"({"x": 30, "y": 40})");
      if (text == JoinAtom(kGetLocationAtom)) return Answer(R"({"x": 130, "y": 2040})");
      if (text == JoinAtom(kGetSizeAtom)) return Answer(size);
      // Any script not matched above is taken for the viewport query.
      return Answer(R"({"x": 100, "y": 2000, "height": 600, "width": 800, "device_pixel_ratio": )" +
                    device_pixel_ratio + "}");
    };
  }
};

// The clip is in page coordinates. At a ratio of 1 the 50 x 20 element fits the viewport and is
// kept whole.
TEST_F(ElementScreenshotTest, TheClipIsTheElementInThePageCutAtTheViewportsEdge) {
  ShowElement(R"({"width": 50, "height": 20})", "1");
  EXPECT_EQ(Run(ExecuteElementScreenshot), R"(ok|"iVBORw0K")");
  EXPECT_THAT(browser_->activated, ElementsAre("view"));
  EXPECT_THAT(view_.captures, ElementsAre(R"({"clip":{"height":20.0,"scale":1.0,"width":50.0,"x":130.0,"y":2040.0}})"));

  // Taller and wider than what is left of the viewport, at a ratio of 2.
  ShowElement(R"({"width": 5000, "height": 5000})", "2");
  // Without this the list would still hold the first capture and the exact match below would fail.
  view_.captures.clear();
  EXPECT_EQ(Run(ExecuteElementScreenshot), R"(ok|"iVBORw0K")");
  // The viewport ends at x 100 + 800 = 900 and y 2000 + 600 = 2600. From (130, 2040) that leaves
  // 770 x 560 of the 5000 x 5000 element, and the scale is 1 / 2 = 0.5.
  EXPECT_THAT(view_.captures,
              ElementsAre(R"({"clip":{"height":560.0,"scale":0.5,"width":770.0,"x":130.0,"y":2040.0}})"));
  // The viewport is read in the top frame.
  EXPECT_THAT(view_.scripts.back(), HasSubstr("device_pixel_ratio: window.devicePixelRatio})|"));
}

// The pixel ratio is a string here, and the command must fail before it captures anything.
TEST_F(ElementScreenshotTest, APageThatHidesItsViewportNumbersIsRefused) {
  ShowElement(R"({"width": 50, "height": 20})", R"("big")");
  EXPECT_EQ(Run(ExecuteElementScreenshot), "unknown error: unable to read the page's viewport|(none)");
  EXPECT_THAT(view_.captures, IsEmpty());
}

}  // namespace
