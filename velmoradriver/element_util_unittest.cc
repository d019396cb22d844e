/*
 * Tests the element helpers against a stub page. A test sets `respond`, which plays the page,
 * calls a helper, and compares the outcome and often the recorded calls, so it sees what the
 * caller gets as well as what the page was asked. Some helpers take no session argument and read
 * the dialect from the current session, so the fixture installs its own session for the length of
 * a test. Searches go through Find, which turns status and value into one string. A derived
 * fixture puts the page inside a frame to check how coordinates are carried outward.
 */
#include "velmoradriver/element_util.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/scripts/injected_scripts.h"
#include "velmoradriver/session.h"

namespace {

// The key the W3C WebDriver standard gives to element references. A session outside W3C uses
// "ELEMENT" instead.
constexpr char kW3CKey[] = "element-6066-11e4-a52e-4f735466cecf";
// Has the form CheckElement demands under W3C: 36 characters, lower-case hex digits, and dashes at
// positions 8, 13, 18 and 23. A malformed id would make the helpers fail before the page is asked.
constexpr char kId[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

// What the page answers to one call: a status and, on success, a JSON result.
struct Answer {
  // Leaves `status` at kOk, so an answer written as text counts as a success. The text is copied,
  // so the c_str() of a short-lived string may be passed.
  Answer(const char* json) : result(json) {}  // NOLINT: answers are written as their JSON.
  // An error needs no `result`, as Reply reads the JSON just when the status is kOk.
  Answer(Status status) : status(std::move(status)) {}

  Status status = Status(kOk);
  std::string result = "null";
};

// A web view whose page answers scripts through `respond`, and which records
// every call as "frame|function|args".
class ScriptedWebView : public StubWebView {
 public:
  using Responder = std::function<Answer(const std::string& function, const std::string& args)>;

  ScriptedWebView() : StubWebView("view") {}

  Status CallFunction(const std::string& frame, const std::string& function, const ostrel::ListValue& args,
                      std::unique_ptr<ostrel::Value>* result) override {
    const std::string args_json = ToJson(&args);
    // Recorded before `respond` runs, so a responder that looks at `calls` counts the call it is
    // answering. The polling test relies on this to change its answer at the third call.
    calls.push_back(frame + "|" + function + "|" + args_json);
    return Reply(respond(function, args_json), result);
  }
  // An expression has no arguments, so its entry has two parts instead of three, and `respond`
  // gets the expression as the function with empty args.
  Status EvaluateScript(const std::string& frame, const std::string& expression, bool /*await_promise*/,
                        std::unique_ptr<ostrel::Value>* result) override {
    calls.push_back(frame + "|" + expression);
    return Reply(respond(expression, ""), result);
  }
  // Gives node id 7 whatever the element and leaves no entry in `calls`, so the first entry after
  // it is the command that uses the id.
  Status GetNodeIdByElement(const std::string& /*frame*/, const ostrel::DictionaryValue& /*element*/,
                            int* node_id) override {
    *node_id = 7;
    return Status(kOk);
  }
  // The entry is "method|params", without a frame. `respond` gets the method in the place of a
  // function, so one responder can serve both scripts and commands.
  Status SendCommandAndGetResult(const std::string& method, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value) override {
    calls.push_back(method + "|" + ToJson(&params));
    return Reply(respond(method, ToJson(&params)), value);
  }

  // A null answer counts as nothing found, both in a search for one element and in a search for
  // several.
  Responder respond = [](const std::string&, const std::string&) { return Answer("null"); };
  std::vector<std::string> calls;

 private:
  static Status Reply(const Answer& answer, std::unique_ptr<ostrel::Value>* result) {
    // On an error the caller's value stays as it was, so a test must look at the status before it
    // trusts the value.
    if (answer.status.IsOk()) *result = ostrel::JsonReader::Read(answer.result);
    return answer.status;
  }
};

// Holds a W3C session outside any frame and the scripted view. Tests switch `session_.w3c`, the
// implicit wait or the frame stack before they call a helper.
class ElementUtilTest : public testing::Test {
 protected:
  // GetElementKey, CreateElement and CheckElement have no session parameter, so without this
  // current session they would not follow the `w3c` flag that the tests set.
  ElementUtilTest() : session_("id", "host") {
    session_.w3c = true;
    SetCurrentSession(&session_);
  }
  // This body runs before the members are destroyed, so the current session is cleared while
  // session_ still exists.
  ~ElementUtilTest() override { SetCurrentSession(nullptr); }

  // The outcome of a search for {using: value} with a 1 ms interval.
  std::string Find(bool only_one, const std::string& params, const std::string* root = nullptr) {
    // A unique_ptr cannot be copied, so Outcome gets `value` by reference and reads it after the
    // search has filled it, in whichever order the two arguments are evaluated.
    std::unique_ptr<ostrel::Value> value;
    return Outcome(FindElementsByLocator(1, only_one, root, &session_, &view_, ParseDict(params), &value), value);
  }

  Session session_;
  ScriptedWebView view_;
};

TEST_F(ElementUtilTest, ReferencesTakeTheKeyOfTheSessionsDialect) {
  EXPECT_EQ(GetElementKey(), kW3CKey);
  EXPECT_EQ(ToJson(CreateElement("e").get()), std::string(R"({")") + kW3CKey + R"(":"e"})");
  session_.w3c = false;
  EXPECT_EQ(ToJson(CreateElement("e").get()), R"({"ELEMENT":"e"})");
  // Having no current session gives the same key as a session outside W3C.
  SetCurrentSession(nullptr);
  EXPECT_EQ(GetElementKey(), "ELEMENT");
  EXPECT_EQ(ToJson(CreateValueFrom(Point(-3, 4)).get()), R"({"x":-3,"y":4})");
}

// The length is judged for the empty id and for 37 characters. A wrong character where a dash is
// due, such as the underscore at position 8, is a format error, while a stray dash at 34 or a "g"
// at 35 is an invalid letter named with its position. Upper case is refused too, as the "A" at 0
// shows.
TEST_F(ElementUtilTest, W3CElementIdsMustBeLowerCaseUuids) {
  struct Case {
    std::string id;
    const char* error;
  } cases[] = {
      {kId, ""},
      {"", "Element_id length is invalid"},
      {std::string(kId) + "0", "Element_id length is invalid"},
      {"Af8fad5b-d9cb-469f-a165-70867728950e", "Element_id contains invalid letter on position: 0"},
      {"0f8fad5b_d9cb-469f-a165-70867728950e", "Element_id format is invalid"},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", "Element_id contains invalid letter on position: 35"},
      {"0f8fad5b-d9cb-469f-a165-7086772895-e", "Element_id contains invalid letter on position: 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Status status = CheckElement(c.id);
    // An empty `error` marks the one id that must pass, and the other messages carry the prefix of
    // their status code.
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.error[0] ? std::string("no such element: ") + c.error : "");
    EXPECT_EQ(status.code(), c.error[0] ? kNoSuchElement : kOk);
  }
  // Outside W3C even the empty id passes, and without a current session so does "0F", which is
  // both short and upper case.
  session_.w3c = false;
  EXPECT_TRUE(CheckElement("").IsOk());
  SetCurrentSession(nullptr);
  EXPECT_TRUE(CheckElement("0F").IsOk());
}

// The strategy is judged before the value: "id" is an invalid locator under W3C, but with the flag
// off it is accepted and the missing value becomes the error. Strategy names are case-sensitive,
// so "CSS selector" fails.
TEST_F(ElementUtilTest, LocatorsAreCheckedBeforeThePageIsAsked) {
  struct Case {
    bool w3c;
    const char* params;
    const char* error;
  } cases[] = {
      {true, R"({"value": "p"})", "invalid argument: 'using' must be a string"},
      {true, R"({"using": 1, "value": "p"})", "invalid argument: 'using' must be a string"},
      {true, R"({"using": "id", "value": "p"})", "invalid argument: invalid locator"},
      {true, R"({"using": "CSS selector", "value": "p"})", "invalid argument: invalid locator"},
      {true, R"({"using": "xpath", "value": 3})", "invalid argument: 'value' must be a string"},
      {false, R"({"using": "id"})", "invalid argument: 'value' must be a string"},
      {true, R"({"using": "css selector", "value": {"root": "p"}})", "invalid argument: 'value' must be a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Set for each case, or the one case outside W3C would change the dialect of those after it.
    session_.w3c = c.w3c;
    EXPECT_EQ(Find(true, c.params), c.error);
  }
  EXPECT_TRUE(view_.calls.empty());
}

TEST_F(ElementUtilTest, SearchesRunTheFindAtomInTheCurrentFrameBelowTheRoot) {
  // "F1" comes back as the frame in the recorded calls, and "m1" is the mark by which
  // FramedPageTest expects the frame element to be looked up.
  session_.frame_stack.emplace_back("", "F1", "m1");
  view_.respond = [](const std::string&, const std::string&) { return Answer(R"([{"ELEMENT": "1"}])"); };
  // Makes the root go out under "ELEMENT", as the expected arguments below have it.
  session_.w3c = false;
  // Root ids pass unchecked; the page-side cache judges them.
  const std::string root = "not-a-uuid";
  EXPECT_EQ(Find(false, R"({"using": "name", "value": "q\"x"})", &root), R"([{"ELEMENT":"1"}])");
  EXPECT_EQ(Find(false, R"({"using": "tag name", "value": "p"})"), R"([{"ELEMENT":"1"}])");
  ASSERT_EQ(view_.calls.size(), 2u);
  EXPECT_EQ(view_.calls[0], "F1|" + JoinAtom(kFindElementsAtom) + R"(|[{"name":"q\"x"},{"ELEMENT":"not-a-uuid"}])");
  // Without a root the argument list has one entry; no null stands in for the missing root.
  EXPECT_EQ(view_.calls[1], "F1|" + JoinAtom(kFindElementsAtom) + R"(|[{"tag name":"p"}])");
}

// The implicit wait keeps its default here. The two searches leave two calls, so neither looked
// again after finding nothing.
TEST_F(ElementUtilTest, WithoutAnImplicitWaitASearchLooksOnce) {
  EXPECT_EQ(Find(true, R"({"using": "css selector", "value": "a[title=\"x\"]"})"),
            R"(no such element: Unable to locate element: {"method":"css selector","selector":"a[title="x"]"})");
  // The same null answer that is an error when one element is wanted gives an empty list when
  // several are.
  EXPECT_EQ(Find(false, R"({"using": "css selector", "value": "p"})"), "[]");
  ASSERT_EQ(view_.calls.size(), 2u);
  // A position of 0 means the entry begins with an empty frame, the top-level document, followed
  // by the atom for a single element.
  EXPECT_EQ(view_.calls[0].find("|" + JoinAtom(kFindElementAtom) + "|"), 0u);
}

TEST_F(ElementUtilTest, ASearchPollsUntilTheElementAppears) {
  // An upper limit far beyond what is needed: with a 1 ms interval the third look comes early, and
  // the search must end there.
  session_.implicit_wait = ostrel::TimeDelta::FromSeconds(10);
  for (const bool only_one : {true, false}) {
    SCOPED_TRACE(only_one);
    view_.calls.clear();
    view_.respond = [this, only_one](const std::string&, const std::string&) {
      // Calls 1 and 2 find nothing and call 3 finds the element. "Nothing" is written as null for
      // one element and as an empty list for several.
      if (view_.calls.size() < 3) return Answer(only_one ? "null" : "[]");
      return Answer(only_one ? R"({"ELEMENT": "1"})" : R"([{"ELEMENT": "1"}])");
    };
    EXPECT_EQ(Find(only_one, R"({"using": "xpath", "value": "//p"})"),
              only_one ? R"({"ELEMENT":"1"})" : R"([{"ELEMENT":"1"}])");
    EXPECT_EQ(view_.calls.size(), 3u);
  }
}

TEST_F(ElementUtilTest, ASearchEndsWhenTheImplicitWaitHasPassed) {
  session_.implicit_wait = ostrel::TimeDelta::FromMilliseconds(30);
  // Taken before the search, so the measured time covers the whole wait. There is no upper bound,
  // so a slow machine does not fail the test.
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  EXPECT_EQ(Find(false, R"({"using": "xpath", "value": "//p"})"), "[]");
  EXPECT_GE(ostrel::TimeTicks::Now() - start, session_.implicit_wait);
  // Shows that the 30 ms were spent polling and not in one long sleep after a single look.
  EXPECT_GT(view_.calls.size(), 1u);
}

// A missing context may pass while a page is replaced by another, so a search puts up with it
// twice. With no implicit wait a search ends after its first look, and the error shows up as an
// ordinary "not found" or an empty list.
TEST_F(ElementUtilTest, TwoMissingContextsCountAsNothingFoundAndTheThirdFails) {
  const Status no_context(kUnknownError, "Cannot find context with specified id");
  view_.respond = [&](const std::string&, const std::string&) { return Answer(no_context); };
  EXPECT_EQ(Find(true, R"({"using": "xpath", "value": "//p"})"),
            R"(no such element: Unable to locate element: {"method":"xpath","selector":"//p"})");
  EXPECT_EQ(Find(false, R"({"using": "xpath", "value": "//p"})"), "[]");

  session_.implicit_wait = ostrel::TimeDelta::FromSeconds(10);
  view_.calls.clear();
  // The count starts anew for each search: the two above have met the error once each, yet this
  // one makes three calls before it gives up, long before the 10 s are over.
  EXPECT_EQ(Find(false, R"({"using": "xpath", "value": "//p"})"), no_context.message());
  EXPECT_EQ(view_.calls.size(), 3u);

  // An error of another kind is not retried. It ends the search at the first call even though the
  // wait is still set to 10 s.
  view_.calls.clear();
  view_.respond = [](const std::string&, const std::string&) {
    return Answer(Status(kInvalidSelector, "Unable to locate an element with the xpath expression"));
  };
  EXPECT_EQ(Find(true, R"({"using": "xpath", "value": "//p["})"),
            "invalid selector: Unable to locate an element with the xpath expression");
  EXPECT_EQ(view_.calls.size(), 1u);
}

// A single reference in answer to a search for several is an error, not an empty result. If it
// counted as nothing found, the search would poll for 10 s and then answer "[]".
TEST_F(ElementUtilTest, SeveralElementsMustComeAsAList) {
  session_.implicit_wait = ostrel::TimeDelta::FromSeconds(10);
  view_.respond = [](const std::string&, const std::string&) { return Answer(R"({"ELEMENT": "1"})"); };
  EXPECT_EQ(Find(false, R"({"using": "xpath", "value": "//p"})"), "unknown error: script returns unexpected result");
}

// The script runs in the current frame with no arguments, and the reference comes back as the page
// gave it, here under "ELEMENT" although the session is W3C. A null answer becomes kNoSuchElement
// with no detail after the prefix.
TEST_F(ElementUtilTest, TheActiveElementIsTheFocusedOneOrTheBody) {
  session_.frame_stack.emplace_back("", "F1", "m1");
  std::unique_ptr<ostrel::Value> value;
  view_.respond = [](const std::string&, const std::string&) { return Answer(R"({"ELEMENT": "1"})"); };
  EXPECT_TRUE(GetActiveElementReference(&session_, &view_, &value).IsOk());
  EXPECT_EQ(ToJson(value.get()), R"({"ELEMENT":"1"})");
  EXPECT_EQ(view_.calls[0], "F1|function() { return document.activeElement || document.body }|[]");

  view_.respond = [](const std::string&, const std::string&) { return Answer("null"); };
  const Status status = GetActiveElementReference(&session_, &view_, &value);
  EXPECT_EQ(status.code(), kNoSuchElement);
  EXPECT_EQ(status.message(), "no such element: ");
}

// The document must have focus and the active element must equal the one asked about, key
// included: the right id under "ELEMENT" does not match in a W3C session. The number 1 is not
// taken for true but reported as an error.
TEST_F(ElementUtilTest, FocusIsTheDocumentsFocusAndTheActiveElement) {
  struct Case {
    const char* has_focus;
    std::string active;
    std::string outcome;
  } cases[] = {
      {"false", "", "false"},
      {"true", std::string("{\"") + kW3CKey + "\": \"" + kId + "\"}", "true"},
      {"true", R"({"ELEMENT": "0f8fad5b-d9cb-469f-a165-70867728950e"})", "false"},
      {"1", "", "unknown error: document.hasFocus() returns non-boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.has_focus + std::string(" ") + c.active);
    view_.respond = [&](const std::string& function, const std::string&) {
      // The focus question arrives as a bare expression through EvaluateScript; other scripts get
      // the active element.
      return Answer(function == "document.hasFocus()" ? c.has_focus : c.active.c_str());
    };
    bool focused = false;
    const Status status = IsElementFocused(&session_, &view_, kId, &focused);
    EXPECT_EQ(status.IsOk() ? (focused ? "true" : "false") : status.message(), c.outcome);
  }
}

// The helpers' answers when the page answers `result` of the wrong kind.
TEST_F(ElementUtilTest, ResultsOfTheWrongKindAreUnknownErrors) {
  // A dictionary is neither a boolean nor a string, and with "x" as a string and the other fields
  // absent it is no point or region either, so one answer serves all the helpers below.
  view_.respond = [](const std::string&, const std::string&) { return Answer(R"({"x": "1"})"); };
  bool flag = false;
  std::string text;
  Rect region;
  Point point;
  struct Case {
    // The helpers differ in their parameters, so each is wrapped in a lambda without any. The
    // lambdas write into the locals above by reference.
    std::function<Status()> run;
    const char* message;
  } cases[] = {
      {[&] { return QueryElementTagName(&session_, &view_, kId, &text); }, "failed to get element tag name"},
      {[&] { return IsElementVisible(&session_, &view_, kId, true, &flag); },
       "IS_DISPLAYED should return a boolean value"},
      {[&] { return CheckElementEnabled(&session_, &view_, kId, &flag); }, "IS_ENABLED should return a boolean value"},
      {[&] { return IsOptionElementSelected(&session_, &view_, kId, &flag); },
       "IS_SELECTED should return a boolean value"},
      {[&] { return IsOptionElementTogglable(&session_, &view_, kId, &flag); },
       "failed check if option togglable or not"},
      {[&] { return GetElementEffectiveStyle(&session_, &view_, kId, "color", &text); },
       "failed to parse value of GET_EFFECTIVE_STYLE"},
      {[&] { return GetElementRegion(&session_, &view_, kId, &region); }, "failed to parse value of getElementRegion"},
      {[&] { return GetElementLocationInViewCenter(&session_, &view_, kId, &point); },
       "failed to parse value of getElementLocationInViewCenter"},
      {[&] { return ScrollElementRegionIntoView(&session_, &view_, kId, Rect(0, 0, 1, 1), true, "", &point); },
       "failed to parse value of GET_LOCATION_IN_VIEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Status status = c.run();
    EXPECT_EQ(status.code(), kUnknownError);
    EXPECT_EQ(status.message(), std::string("unknown error: ") + c.message);
  }
  // A bad id fails before the page is asked.
  view_.calls.clear();
  EXPECT_EQ(IsElementVisible(&session_, &view_, "bad", true, &flag).message(),
            "no such element: Element_id length is invalid");
  EXPECT_TRUE(view_.calls.empty());
}

// The page's value is lowered but the wanted one is not, so callers must pass lower case: "SUBMIT"
// on the page equals "submit", while "submit" does not equal "SUBMIT". A missing attribute does
// not equal even the empty string.
TEST_F(ElementUtilTest, AttributesCompareInLowerCase) {
  struct Case {
    const char* attribute;
    const char* wanted;
    bool equal;
  } cases[] = {{R"("SUBMIT")", "submit", true}, {R"("submit")", "SUBMIT", false}, {"null", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    view_.respond = [&](const std::string&, const std::string&) { return Answer(c.attribute); };
    // Starts at the opposite of the expected result, so a helper that left the flag alone would
    // fail.
    bool equal = !c.equal;
    EXPECT_TRUE(IsElementAttributeEqualToIgnoreCase(&session_, &view_, kId, "type", c.wanted, &equal).IsOk());
    EXPECT_EQ(equal, c.equal);
  }
}

TEST_F(ElementUtilTest, AStyleTheElementDoesNotHaveIsEmpty) {
  view_.respond = [](const std::string&, const std::string&) { return Answer("null"); };
  // Must be overwritten: null is a success that clears the string, whereas the dictionary in the
  // test above is an error.
  std::string value = "left over";
  EXPECT_TRUE(GetElementEffectiveStyle(&session_, &view_, kId, "not-a-property", &value).IsOk());
  EXPECT_EQ(value, "");
}

// The type is compared without regard to case. Other types, and even an answer that is not a
// string such as 5, give false and not an error.
TEST_F(ElementUtilTest, XmlDocumentsAreThoseOfTextXml) {
  for (const char* type : {R"("TEXT/XML")", R"("application/xml")", "5"}) {
    SCOPED_TRACE(type);
    view_.respond = [&](const std::string&, const std::string&) { return Answer(type); };
    bool is_xml = false;
    EXPECT_TRUE(IsDocumentTypeXml(&session_, &view_, &is_xml).IsOk());
    // The std::string on the right makes this compare the text and not the two pointers.
    EXPECT_EQ(is_xml, type == std::string(R"("TEXT/XML")"));
  }
}

// The state is read first and then the click atom is given the opposite as the state to reach:
// selected is true, so the last argument is false.
TEST_F(ElementUtilTest, TogglingClicksToTheOtherState) {
  view_.respond = [](const std::string& function, const std::string&) {
    return Answer(function == JoinAtom(kIsSelectedAtom) ? "true" : "null");
  };
  EXPECT_TRUE(ToggleOptionElement(&session_, &view_, kId).IsOk());
  ASSERT_EQ(view_.calls.size(), 2u);
  EXPECT_EQ(view_.calls[1], "|" + JoinAtom(kClickAtom) + "|[{\"" + kW3CKey + "\":\"" + kId + "\"},false]");
}

// A page of one frame, entered from the top-level document, whose frame
// element has the given border and padding.
class FramedPageTest : public ElementUtilTest {
 protected:
  // Well formed, so it passes the W3C check, and different from kId, so Page can tell from the
  // arguments which element is being measured.
  static constexpr char kFrameElementId[] = "11111111-2222-4333-8444-555555555555";

  FramedPageTest() {
    session_.frame_stack.emplace_back("", "F1", "m1");
    // Page reads the members at the time of the call, so a test can change `frame_element` or
    // `border_left` without setting `respond` again.
    view_.respond = [this](const std::string& function, const std::string& args) { return Page(function, args); };
  }

  // Tells the scripts apart by their text and the elements and properties by the arguments. A
  // script it does not know gets an error, so an unplanned call does not pass for an empty answer.
  Answer Page(const std::string& function, const std::string& args) {
    if (function.find("document.evaluate(xpath") != std::string::npos) return Answer(frame_element.c_str());
    if (function == JoinAtom(kGetEffectiveStyleAtom)) {
      if (args.find("border-left-width") != std::string::npos) return Answer(border_left.c_str());
      if (args.find("border-top-width") != std::string::npos) return Answer(R"("1px")");
      if (args.find("padding-left") != std::string::npos) return Answer(R"("3px")");
      // Reached for the top padding. The helper counts a padding it cannot read as 0, unlike a
      // border, which must be readable.
      return Answer(Status(kUnknownError, "no padding"));
    }
    if (function == kGetElementLocationScript) {
      return Answer(args.find(kFrameElementId) != std::string::npos ? R"({"x": 100, "y": 200})"
                                                                    : R"({"x": 10.9, "y": -20.9})");
    }
    return Answer(Status(kUnknownError, "unexpected script"));
  }

  std::string frame_element = std::string("{\"") + kW3CKey + "\": \"" + kFrameElementId + "\"}";
  std::string border_left = R"("2px")";
};

TEST_F(FramedPageTest, ThePointInTheFrameIsCarriedOutThroughItsBorderAndPadding) {
  Point center;
  ASSERT_TRUE(GetElementLocationInViewCenter(&session_, &view_, kId, &center).IsOk());
  // (10, -20) inside, 2 + 3 of border and padding on the left, 1 + 0 (the
  // padding that failed) on the top, and the frame element at (100, 200).
  EXPECT_EQ(center.x, 115);
  // 200 - 20 + 1 = 181. The inner y of -20.9 is cut toward zero to -20; rounding down would give
  // 180.
  EXPECT_EQ(center.y, 181);
  // The frame element lies in the parent document, so it is looked up by its mark with an empty
  // frame name and not inside F1.
  EXPECT_EQ(view_.calls[1], R"(|function(xpath) {  return document.evaluate(xpath, document, null,      )"
                            R"(XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;}|)"
                            R"(["//*[@vq_frame_id_ = 'm1']"])");
}

// A null answer means no reference at all. A reference under "ELEMENT" has the wrong key for a W3C
// session, and a width of -1px is refused, not subtracted.
TEST_F(FramedPageTest, AFrameElementThatCannotBeFoundOrMeasuredFails) {
  struct Case {
    std::string frame_element;
    std::string border_left;
    const char* message;
  } cases[] = {
      {"null", R"("2px")", "unknown error: no element reference returned by script"},
      {R"({"ELEMENT": "1"})", R"("2px")", "unknown error: failed to locate a sub frame"},
      {frame_element, R"("-1px")", "unknown error: failed to get border width of element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The third case took its copy of the default reference when the table was built, so
    // overwriting the member here does not affect it.
    frame_element = c.frame_element;
    border_left = c.border_left;
    Point center;
    EXPECT_EQ(GetElementLocationInViewCenter(&session_, &view_, kId, &center).message(), c.message);
  }
}

// Visibility is checked before size, so the hidden element needs no region. A height of 0 is
// enough for zero size even with a width of 5. The messages share a prefix but the codes differ,
// so both are compared.
TEST_F(ElementUtilTest, AClickNeedsAShownElementWithASize) {
  struct Case {
    const char* shown;
    const char* region;
    StatusCode code;
    const char* message;
  } cases[] = {
      {"false", "", kElementNotVisible, "element not interactable: "},
      {"true", R"({"left": 0, "top": 0, "width": 5, "height": 0})", kElementNotInteractable,
       "element not interactable: element has zero size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    view_.respond = [&](const std::string& function, const std::string&) {
      if (function == JoinAtom(kIsDisplayedAtom)) return Answer(c.shown);
      if (function == kGetElementRegionScript) return Answer(c.region);
      return Answer(R"("div")");
    };
    Point location;
    const Status status = GetElementClickableLocation(&session_, &view_, kId, &location);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message(), c.message);
  }
}

TEST_F(ElementUtilTest, AnOffsetIntoTheElementReplacesItsMiddle) {
  view_.respond = [](const std::string& function, const std::string&) {
    return Answer(function == kGetElementRegionScript ? R"({"left": 2, "top": 3, "width": 10, "height": 21})"
                                                      : R"({"x": 50, "y": 60})");
  };
  Point location;
  ASSERT_TRUE(ScrollElementIntoView(&session_, &view_, kId, nullptr, &location).IsOk());
  // The atom's (50, 60) is the element's corner. Without an offset half the size is added: 50 + 10
  // / 2 = 55, and 60 + 21 / 2 = 70 in whole numbers.
  EXPECT_EQ(location.x, 55);
  EXPECT_EQ(location.y, 70);
  // The offset counts from the corner, not from the middle, and may be negative: 50 + 1 = 51 and
  // 60 - 1 = 59.
  const Point offset(1, -1);
  ASSERT_TRUE(ScrollElementIntoView(&session_, &view_, kId, &offset, &location).IsOk());
  EXPECT_EQ(location.x, 51);
  EXPECT_EQ(location.y, 59);
  // The region goes to the atom as it came, without the center flag.
  EXPECT_THAT(view_.calls[1], testing::EndsWith(R"(,false,{"height":21,"left":2,"top":3,"width":10}])"));
}

TEST_F(ElementUtilTest, TheAccessibilityNodeMustBeUnique) {
  struct Case {
    const char* result;
    const char* outcome;
  } cases[] = {
      {R"({"nodes": [{"role": "button"}]})", R"({"role":"button"})"},
      {"{}", "unknown error: No `nodes` found in HVX response"},
      {R"({"nodes": []})", "unknown error: Empty nodes list in HVX response"},
      {R"({"nodes": [{}, {}]})", "unknown error: Non-unique node in HVX response"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Cleared so that entry 0 below belongs to this case.
    view_.calls.clear();
    view_.respond = [&](const std::string&, const std::string&) { return Answer(c.result); };
    std::unique_ptr<ostrel::Value> node;
    EXPECT_EQ(Outcome(GetAXNodeByElementId(&session_, &view_, kId, &node), node), c.outcome);
    // The 7 comes from the stub's GetNodeIdByElement. The command is sent in the failing cases
    // too, since they fail on its answer.
    EXPECT_EQ(view_.calls[0], R"(Accessibility.getPartialAXTree|{"fetchRelatives":false,"nodeId":7})");
  }
}

}  // namespace
