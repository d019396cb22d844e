/*
 * Turns element ids into script references, runs scripts and atoms on them, and converts the
 * answers into typed results or a Status. Most element queries pass through CallOnElement, which
 * checks the id and puts the reference first among the arguments. The current session decides the
 * key of a reference and how strictly an id is checked, so it must be set before these helpers
 * run. Scroll and location helpers find a point in the current frame and then carry it through the
 * session's frame stack to the top document. FindElementsByLocator and GetElementClickableLocation
 * poll until the session's implicit wait runs out.
 */
#include "velmoradriver/element_util.h"

#include <functional>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/scripts/injected_scripts.h"
#include "velmoradriver/session.h"

namespace {

// The W3C WebDriver standard fixes this string as the key of an element reference, so clients
// depend on it exactly as written.
constexpr char kW3CElementKey[] = "element-6066-11e4-a52e-4f735466cecf";
constexpr char kLegacyElementKey[] = "ELEMENT";

// The strategies a W3C session may name; legacy sessions may name more, which
// the find atoms know.
constexpr const char* kW3CLocatorStrategies[] = {"css selector", "link text", "partial link text", "tag name", "xpath"};

// How often a search may meet a document whose context is being replaced
// before that counts as a failure.
constexpr int kMaxContextErrors = 2;

// The pause between checks, both for a covered click point and for an element that is not yet
// visible.
const ostrel::TimeDelta kClickablePollInterval = ostrel::TimeDelta::FromMilliseconds(50);
// How long a click point may stay covered, as by an overlay fading out.
const ostrel::TimeDelta kInterceptedClickWait = ostrel::TimeDelta::FromSeconds(1);

// A document may have no active element, and may have no body either. In the second case the
// function gives null, which GetActiveElementReference reports as no such element.
constexpr char kActiveElementFunction[] = "function() { return document.activeElement || document.body }";
// Lower case lets callers compare with names such as "area" whatever case the document uses.
constexpr char kTagNameFunction[] = "function(elem) { return elem.tagName.toLowerCase(); }";
// Finds a frame element by the marker the frame switch wrote on it.
constexpr char kFrameLookupFunction[] =
    "function(xpath) {  return document.evaluate(xpath, document, null,      "
    "XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;}";

// Without a current session the answer is false, so references then take the legacy key and ids go
// unchecked.
bool IsW3CSession() {
  const Session* session = GetCurrentSession();
  return session && session->w3c;
}

// Upper-case digits are refused, so an id that differs only in case does not pass CheckElement.
bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The comparison is exact: "CSS selector" is not accepted for "css selector".
bool IsW3CStrategy(const std::string& strategy) {
  for (const char* name : kW3CLocatorStrategies) {
    if (strategy == name) return true;
  }
  return false;
}

// `first` and then `rest` as a call's arguments.
template <typename... Values>
ostrel::ListValue Arguments(std::unique_ptr<ostrel::Value> first, Values&&... rest) {
  // The fold below appends from left to right, so the order at the call is the order of the
  // script's parameters.
  ostrel::ListValue args;
  args.Append(std::move(first));
  (args.Append(std::forward<Values>(rest)), ...);
  return args;
}

// Runs `function` on the element in `frame` with `further` arguments after
// the element's reference.
template <typename... Values>
Status CallOnElement(const std::string& frame, WebView* web_view, const std::string& element_id,
                     const std::string& function, std::unique_ptr<ostrel::Value>* result, Values&&... further) {
  // In a W3C session a malformed id ends here with kNoSuchElement, before a script is sent.
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  return web_view->CallFunction(frame, function, Arguments(CreateElement(element_id), std::forward<Values>(further)...),
                                result);
}

// CallOnElement for a result that must be a boolean.
template <typename... Values>
Status CallOnElementForBool(Session* session, WebView* web_view, const std::string& element_id,
                            const std::string& function, const char* type_error, bool* answer, Values&&... further) {
  // The answer is written only when the script gives a boolean. After an error the caller's
  // variable keeps its old value.
  std::unique_ptr<ostrel::Value> result;
  Status status = CallOnElement(session->GetCurrentFrameId(), web_view, element_id, function, &result,
                                std::forward<Values>(further)...);
  if (status.IsError()) return status;
  // The caller supplies this text so that the error names the script whose answer had the wrong
  // type.
  if (!result || !result->is_bool()) return Status(kUnknownError, type_error);
  *answer = result->GetBool();
  return Status(kOk);
}

// The number under `key` of a script's result, truncated toward zero.
bool GetInt(const ostrel::DictionaryValue& dict, const char* key, int* out) {
  // 10.9 becomes 10 and -10.9 becomes -10. A missing key or a value that is not a number leaves
  // the output as it was.
  double number = 0;
  if (!dict.GetDoubleWithoutPathExpansion(key, &number)) return false;
  *out = static_cast<int>(number);
  return true;
}

Status EvaluateInCurrentFrame(Session* session, WebView* web_view, const std::string& expression,
                              std::unique_ptr<ostrel::Value>* result) {
  return web_view->EvaluateScript(session->GetCurrentFrameId(), expression, /*await_promise=*/false, result);
}

// The flag chooses which point the script is asked for. GetElementLocationInViewCenter passes true
// for the element itself and false for each frame around it, where it adds the frame's top-left.
Status GetElementLocationInViewCenterHelper(const std::string& frame, WebView* web_view, const std::string& element_id,
                                            bool center, Point* location) {
  std::unique_ptr<ostrel::Value> result;
  Status status = CallOnElement(frame, web_view, element_id, kGetElementLocationScript, &result, ostrel::Value(center));
  if (status.IsError()) return status;
  if (!result || !ParsePointFromValue(*result, location)) {
    return Status(kUnknownError, "failed to parse value of getElementLocationInViewCenter");
  }
  return Status(kOk);
}

// Three outcomes matter to the caller: success, kElementClickIntercepted when something else would
// take the click, and other errors when the check itself failed. Only the second is worth another
// try, so the codes must stay distinct.
Status VerifyElementClickable(const std::string& frame, WebView* web_view, const std::string& element_id,
                              const Point& location) {
  std::unique_ptr<ostrel::Value> result;
  Status status =
      CallOnElement(frame, web_view, element_id, JoinAtom(kIsElementClickableAtom), &result, CreateValueFrom(location));
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* dict = result ? result->GetIfDict() : nullptr;
  bool clickable = false;
  if (!dict || !dict->GetBooleanWithoutPathExpansion("clickable", &clickable)) {
    return Status(kUnknownError, "failed to parse value of IS_ELEMENT_CLICKABLE");
  }
  if (clickable) return Status(kOk);
  std::string message;
  // The message is optional in the atom's answer, unlike "clickable", whose absence is an error.
  if (!dict->GetStringWithoutPathExpansion("message", &message)) message = "element click intercepted";
  return Status(kElementClickIntercepted, message);
}

// The leading integer of a CSS length, as "2px" or "1.5px" gives 2 or 1.
int LeadingInt(const std::string& text) {
  // The return value is not used, because the unit after the number keeps the text from being a
  // whole integer. The start at 0 makes the empty text of an unread padding count as none.
  int value = 0;
  ostrel::StringToInt(text, &value);
  return value;
}

// Border plus padding of the element's left and top sides.
Status GetElementBorder(const std::string& frame, WebView* web_view, const std::string& element_id, int* left,
                        int* top) {
  // An unreadable border width fails the call, whereas an unreadable padding does not. With a 2px
  // border and 10px padding on the left, the result for that side is 12.
  std::string border_left;
  Status status = GetElementEffectiveStyle(frame, web_view, element_id, "border-left-width", &border_left);
  if (status.IsError()) return status;
  std::string border_top;
  status = GetElementEffectiveStyle(frame, web_view, element_id, "border-top-width", &border_top);
  if (status.IsError()) return status;
  const int border_left_width = LeadingInt(border_left);
  const int border_top_width = LeadingInt(border_top);
  // A CSS border width cannot be negative, so -1 is taken as a failed read and not as a length.
  if (border_left_width == -1 || border_top_width == -1) {
    return Status(kUnknownError, "failed to get border width of element");
  }
  // A padding that cannot be read counts as none; the reads leave the text
  // empty then.
  std::string padding_left;
  std::string padding_top;
  (void)GetElementEffectiveStyle(frame, web_view, element_id, "padding-left", &padding_left);
  (void)GetElementEffectiveStyle(frame, web_view, element_id, "padding-top", &padding_top);
  *left = LeadingInt(padding_left) + border_left_width;
  *top = LeadingInt(padding_top) + border_top_width;
  return Status(kOk);
}

// The id of the frame element of `frame_info` in its parent document, and
// the offset of the frame's content in that element (border plus padding).
Status LocateFrameElement(WebView* web_view, const FrameInfo& frame_info, std::string* frame_element_id,
                          Point* content_offset) {
  // The marker is looked up in the parent's document, where the frame element lives. This bypasses
  // CallOnElement because there is no element id yet: finding one is the purpose of the call.
  ostrel::ListValue args;
  args.AppendString("//*[@vq_frame_id_ = '" + frame_info.frame_marker + "']");
  std::unique_ptr<ostrel::Value> result;
  Status status = web_view->CallFunction(frame_info.parent_frame_id, kFrameLookupFunction, args, &result);
  if (status.IsError()) return status;
  // The lookup gives null when no element carries the marker, and null is not a dictionary, so it
  // ends here as an error.
  const ostrel::DictionaryValue* element = result ? result->GetIfDict() : nullptr;
  if (!element) return Status(kUnknownError, "no element reference returned by script");
  if (!element->GetStringWithoutPathExpansion(GetElementKey(), frame_element_id)) {
    return Status(kUnknownError, "failed to locate a sub frame");
  }
  int left = 0, top = 0;
  // The style is read in the parent frame too, since the id just found means nothing in the
  // child's document.
  status = GetElementBorder(frame_info.parent_frame_id, web_view, *frame_element_id, &left, &top);
  if (status.IsError()) return status;
  *content_offset = Point(left, top);
  return Status(kOk);
}

// A frame step moves `point` from the document of `frame` into its parent's,
// given the frame element there; the content's offset in that element is
// already added.
using FrameStep = std::function<Status(const FrameInfo& frame, const std::string& frame_element_id, Point* point)>;

// Carries `point` from the current frame out to the top document, through
// each frame of the session's stack, innermost first.
Status WalkOutOfFrames(Session* session, WebView* web_view, Point* point, const FrameStep& step) {
  // The innermost frame is the last entry, so a stack of A and then B visits B first and A second.
  // An empty stack means the point already belongs to the top document and stays unchanged.
  for (auto frame = session->frame_stack.rbegin(); frame != session->frame_stack.rend(); ++frame) {
    std::string frame_element_id;
    Point content_offset;
    Status status = LocateFrameElement(web_view, *frame, &frame_element_id, &content_offset);
    if (status.IsError()) return status;
    // This turns a point in the frame's content into a point in the frame element's own box, which
    // the step expects. For a point (5, 7) and an offset (2, 2) the step receives (7, 9).
    point->Offset(content_offset.x, content_offset.y);
    // The step changes the point in place, and its result is the input for the next frame
    // outwards.
    status = step(*frame, frame_element_id, point);
    if (status.IsError()) return status;
  }
  return Status(kOk);
}

// Scrolls the region of the element into view in `frame` and gives its
// top-left in that frame's viewport.
Status ScrollRegionIntoViewOnce(const std::string& frame, WebView* web_view, const std::string& element_id,
                                const Rect& region, bool center, Point* location) {
  // The rectangle is relative to the element, not to the viewport. The atom takes it after the
  // element reference and the centring flag.
  auto region_value = std::make_unique<ostrel::DictionaryValue>();
  region_value->SetInteger("left", region.X());
  region_value->SetInteger("top", region.Y());
  region_value->SetInteger("width", region.Width());
  region_value->SetInteger("height", region.Height());
  std::unique_ptr<ostrel::Value> result;
  Status status = CallOnElement(frame, web_view, element_id, JoinAtom(kGetLocationInViewAtom), &result,
                                ostrel::Value(center), std::move(region_value));
  if (status.IsError()) return status;
  if (!result || !ParsePointFromValue(*result, location)) {
    return Status(kUnknownError, "failed to parse value of GET_LOCATION_IN_VIEW");
  }
  return Status(kOk);
}

Point MiddleOf(const Point& top_left, const Rect& region) {
  Point middle = top_left;
  // Integer division rounds down: a region 101 wide and 30 high has its middle 50 to the right and
  // 15 below its top-left.
  middle.Offset(region.Width() / 2, region.Height() / 2);
  return middle;
}

// ScrollRegionIntoViewOnce, and with a `clickable_element_id` the check that
// a click at the region's middle reaches that element. A covered point is
// scrolled once more and then given a second to clear.
Status ScrollElementRegionIntoViewHelper(const std::string& frame, WebView* web_view, const std::string& element_id,
                                         const Rect& region, bool center, const std::string& clickable_element_id,
                                         Point* location) {
  Point top_left;
  Status status = ScrollRegionIntoViewOnce(frame, web_view, element_id, region, center, &top_left);
  if (status.IsError()) return status;
  // An empty id skips both the check and the waiting, for callers that only scroll.
  if (!clickable_element_id.empty()) {
    status = VerifyElementClickable(frame, web_view, clickable_element_id, MiddleOf(top_left, region));
    // Other failures of the check skip the retry and are returned after this block.
    if (status.code() == kElementClickIntercepted) {
      status = ScrollRegionIntoViewOnce(frame, web_view, element_id, region, center, &top_left);
      if (status.IsError()) return status;
      // The second scroll may have given a new top-left, so the middle is computed again. It then
      // stays fixed while polling, as nothing scrolls any more.
      const Point middle = MiddleOf(top_left, region);
      const Timeout timeout(kInterceptedClickWait);
      while (true) {
        // The check runs before the timeout is tested, so the point is tried at least once more
        // after the second scroll. With 50 ms pauses in one second this makes about 20 checks at
        // most, and fewer when the calls are slow.
        status = VerifyElementClickable(frame, web_view, clickable_element_id, middle);
        if (status.code() != kElementClickIntercepted) break;
        ostrel::PlatformThread::Sleep(kClickablePollInterval);
        // When the time is up the status still says intercepted, and that error is what the caller
        // gets.
        if (timeout.IsExpired()) break;
      }
    }
    if (status.IsError()) return status;
  }
  *location = top_left;
  return Status(kOk);
}

}  // namespace

// Used for building references and for reading them, so both sides agree as long as the session's
// dialect does not change in between.
std::string GetElementKey() { return IsW3CSession() ? kW3CElementKey : kLegacyElementKey; }

// Legacy ids pass whatever their form. A W3C id must be a lower-case UUID of 36 characters, in
// groups of 8, 4, 4, 4 and 12. The form is all that is tested: a well-formed id may still name no
// element on the page.
Status CheckElement(const std::string& element_id) {
  if (!IsW3CSession()) return Status(kOk);
  constexpr size_t kUuidLength = 36;
  if (element_id.size() != kUuidLength) return Status(kNoSuchElement, "Element_id length is invalid");
  for (size_t i = 0; i < kUuidLength; ++i) {
    // The hyphens follow from the group lengths: the first stands at index 8, the next after four
    // more digits at 13, then at 18 and 23.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (element_id[i] != '-') return Status(kNoSuchElement, "Element_id format is invalid");
    } else if (!IsLowerHexDigit(element_id[i])) {
      // The position counts from 0, so an upper-case first character is reported as position 0.
      return Status(kNoSuchElement, "Element_id contains invalid letter on position: " + std::to_string(i));
    }
  }
  return Status(kOk);
}

// The dictionary holds the key and nothing else. IsElementFocused depends on this, since it
// compares a whole reference from the page with one made here.
std::unique_ptr<ostrel::DictionaryValue> CreateElement(const std::string& element_id) {
  auto element = std::make_unique<ostrel::DictionaryValue>();
  element->SetWithoutPathExpansion(GetElementKey(), std::make_unique<ostrel::Value>(element_id));
  return element;
}

std::unique_ptr<ostrel::DictionaryValue> CreateValueFrom(const Point& point) {
  auto dict = std::make_unique<ostrel::DictionaryValue>();
  dict->SetInteger("x", point.x);
  dict->SetInteger("y", point.y);
  return dict;
}

// Repeats the search until something matches or the implicit wait is over. A null root searches
// the whole document of the current frame, and a given root is passed as the atom's second
// argument. The value is written only on success, and for a search of many elements success
// includes an empty list.
Status FindElementsByLocator(int interval_ms, bool only_one, const std::string* root_element_id, Session* session,
                             WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value) {
  std::string strategy;
  if (!params.GetStringWithoutPathExpansion("using", &strategy)) {
    return Status(kInvalidArgument, "'using' must be a string");
  }
  // Legacy sessions are not checked here, so an unknown strategy from them is left for the find
  // atom to judge.
  if (session->w3c && !IsW3CStrategy(strategy)) return Status(kInvalidArgument, "invalid locator");
  std::string target;
  if (!params.GetStringWithoutPathExpansion("value", &target)) {
    return Status(kInvalidArgument, "'value' must be a string");
  }

  const std::string script = JoinAtom(only_one ? kFindElementAtom : kFindElementsAtom);
  ostrel::ListValue args;
  auto locator = std::make_unique<ostrel::DictionaryValue>();
  // The strategy is itself the key, so a search by "css selector" for "#a" sends {"css selector":
  // "#a"}. Path expansion is avoided so that the name is used literally.
  locator->SetWithoutPathExpansion(strategy, std::make_unique<ostrel::Value>(target));
  args.Append(std::move(locator));
  if (root_element_id) args.Append(CreateElement(*root_element_id));

  // The clock starts before the first attempt, so the time that slow calls take counts against the
  // wait.
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  int context_errors = 0;
  while (true) {
    // A fresh result in every round keeps the answer of one attempt from being taken for that of
    // the next.
    std::unique_ptr<ostrel::Value> result;
    Status status = web_view->CallFunction(session->GetCurrentFrameId(), script, args, &result);
    if (status.IsError()) {
      // A document being replaced has no context for a moment; that counts
      // as an attempt that found nothing.
      if (status.message().find("Cannot find context") == std::string::npos || context_errors >= kMaxContextErrors) {
        return status;
      }
      // The count covers the whole search, not a run of failures in a row. The first two such
      // errors are absorbed here, and a third is returned by the test above. Control goes on to
      // the wait check, so with no implicit wait a single one ends the search as nothing found.
      ++context_errors;
    } else if (only_one) {
      // Null means that no element matched yet, so the loop goes on.
      if (result && !result->is_none()) {
        *value = std::move(result);
        return Status(kOk);
      }
    } else if (result && !result->is_none()) {
      if (!result->is_list()) return Status(kUnknownError, "script returns unexpected result");
      // An empty list is treated like no answer and tried again, because elements may still appear
      // before the wait is over.
      if (!result->GetList().empty()) {
        *value = std::move(result);
        return Status(kOk);
      }
    }
    // Testing after the attempt means a wait of zero still searches once. With a wait of 100 ms,
    // an interval of 50 ms and instant calls, attempts fall at 0, 50 and 100 ms. The test does not
    // allow for the coming pause, so the search can end later than the wait by one interval and
    // one call.
    if (ostrel::TimeTicks::Now() - start >= session->implicit_wait) break;
    ostrel::PlatformThread::Sleep(ostrel::TimeDelta::FromMilliseconds(interval_ms));
  }
  // Finding nothing is an error only for a single element. A search for many succeeds with an
  // empty list.
  if (only_one) {
    return Status(kNoSuchElement,
                  "Unable to locate element: {\"method\":\"" + strategy + "\",\"selector\":\"" + target + "\"}");
  }
  *value = std::make_unique<ostrel::ListValue>();
  return Status(kOk);
}

Status GetActiveElementReference(Session* session, WebView* web_view, std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::Value> result;
  Status status =
      web_view->CallFunction(session->GetCurrentFrameId(), kActiveElementFunction, ostrel::ListValue(), &result);
  if (status.IsError()) return status;
  // Neither an active element nor a body exists, as can happen in a document without HTML content.
  if (!result || result->is_none()) return Status(kNoSuchElement, "");
  *value = std::move(result);
  return Status(kOk);
}

// Asks about the document of the current frame, not about a particular element. The output is
// written only when the script gives a boolean.
Status HasFocus(Session* session, WebView* web_view, bool* has_focus) {
  std::unique_ptr<ostrel::Value> result;
  Status status = EvaluateInCurrentFrame(session, web_view, "document.hasFocus()", &result);
  if (status.IsError()) return status;
  if (!result || !result->is_bool()) return Status(kUnknownError, "document.hasFocus() returns non-boolean");
  *has_focus = result->GetBool();
  return Status(kOk);
}

Status IsElementFocused(Session* session, WebView* web_view, const std::string& element_id, bool* is_focused) {
  bool has_focus = false;
  Status status = HasFocus(session, web_view, &has_focus);
  if (status.IsError()) return status;
  // A document keeps its active element while the focus is elsewhere, so this must be ruled out
  // before comparing. It also saves the second call to the page.
  if (!has_focus) {
    *is_focused = false;
    return Status(kOk);
  }
  std::unique_ptr<ostrel::Value> active;
  status = GetActiveElementReference(session, web_view, &active);
  // Without an active element this returns kNoSuchElement rather than answering that the element
  // is not focused.
  if (status.IsError()) return status;
  *is_focused = *active == *CreateElement(element_id);
  return Status(kOk);
}

// A content type that is not a string counts as not XML.
Status IsDocumentTypeXml(Session* session, WebView* web_view, bool* is_xml) {
  // Only "text/xml" counts, in any case of letters. Other XML types such as
  // "application/xhtml+xml" give false.
  std::unique_ptr<ostrel::Value> result;
  Status status = EvaluateInCurrentFrame(session, web_view, "document.contentType", &result);
  if (status.IsError()) return status;
  const std::string* content_type = result ? result->GetIfString() : nullptr;
  *is_xml = content_type && ostrel::ToLowerASCII(*content_type) == "text/xml";
  return Status(kOk);
}

Status QueryElementTagName(Session* session, WebView* web_view, const std::string& element_id, std::string* name) {
  std::unique_ptr<ostrel::Value> result;
  Status status = CallOnElement(session->GetCurrentFrameId(), web_view, element_id, kTagNameFunction, &result);
  if (status.IsError()) return status;
  if (!result || !result->GetAsString(name)) return Status(kUnknownError, "failed to get element tag name");
  return Status(kOk);
}

// The flag is handed to the atom as its second argument, after the element.
// GetElementClickableLocation sets it, so there a transparent element is not refused for its
// opacity alone.
Status IsElementVisible(Session* session, WebView* web_view, const std::string& element_id, bool ignore_opacity,
                        bool* is_visible) {
  return CallOnElementForBool(session, web_view, element_id, JoinAtom(kIsDisplayedAtom),
                              "IS_DISPLAYED should return a boolean value", is_visible, ostrel::Value(ignore_opacity));
}

Status CheckElementEnabled(Session* session, WebView* web_view, const std::string& element_id, bool* is_enabled) {
  return CallOnElementForBool(session, web_view, element_id, JoinAtom(kIsEnabledAtom),
                              "IS_ENABLED should return a boolean value", is_enabled);
}

Status IsOptionElementSelected(Session* session, WebView* web_view, const std::string& element_id, bool* is_selected) {
  return CallOnElementForBool(session, web_view, element_id, JoinAtom(kIsSelectedAtom),
                              "IS_SELECTED should return a boolean value", is_selected);
}

Status IsOptionElementTogglable(Session* session, WebView* web_view, const std::string& element_id,
                                bool* is_togglable) {
  return CallOnElementForBool(session, web_view, element_id, kIsOptionElementToggleableScript,
                              "failed check if option togglable or not", is_togglable);
}

// The wanted state goes to the click atom as an argument, and whatever the atom returns is
// dropped. Only a failed call is reported.
Status SetOptionElementSelected(Session* session, WebView* web_view, const std::string& element_id, bool selected) {
  std::unique_ptr<ostrel::Value> result;
  return CallOnElement(session->GetCurrentFrameId(), web_view, element_id, JoinAtom(kClickAtom), &result,
                       ostrel::Value(selected));
}

// Reads the state in one call and asks for its opposite in another, so a change made by the page
// in between is not noticed.
Status ToggleOptionElement(Session* session, WebView* web_view, const std::string& element_id) {
  bool is_selected = false;
  Status status = IsOptionElementSelected(session, web_view, element_id, &is_selected);
  if (status.IsError()) return status;
  return SetOptionElementSelected(session, web_view, element_id, !is_selected);
}

// Looks in the current frame. The overload that takes a frame serves GetElementBorder, which reads
// a frame element in its parent's document.
Status GetElementEffectiveStyle(Session* session, WebView* web_view, const std::string& element_id,
                                const std::string& property_name, std::string* property_value) {
  return GetElementEffectiveStyle(session->GetCurrentFrameId(), web_view, element_id, property_name, property_value);
}

Status GetElementEffectiveStyle(const std::string& frame, WebView* web_view, const std::string& element_id,
                                const std::string& property_name, std::string* property_value) {
  std::unique_ptr<ostrel::Value> result;
  Status status = CallOnElement(frame, web_view, element_id, JoinAtom(kGetEffectiveStyleAtom), &result,
                                ostrel::Value(property_name));
  if (status.IsError()) return status;
  // Null: the element has no such property, which reads as no value.
  if (result && result->is_none()) {
    property_value->clear();
    return Status(kOk);
  }
  // A missing result or one that is not text is an error, unlike the null handled above.
  if (!result || !result->GetAsString(property_value)) {
    return Status(kUnknownError, "failed to parse value of GET_EFFECTIVE_STYLE");
  }
  return Status(kOk);
}

// The atom's answer is handed on without a check of its type, so callers must allow for null and
// for values that are not strings.
Status GetElementAttributeValue(Session* session, WebView* web_view, const std::string& element_id,
                                const std::string& attribute_name, std::unique_ptr<ostrel::Value>* value) {
  return CallOnElement(session->GetCurrentFrameId(), web_view, element_id, JoinAtom(kGetAttributeAtom), value,
                       ostrel::Value(attribute_name));
}

Status IsElementAttributeEqualToIgnoreCase(Session* session, WebView* web_view, const std::string& element_id,
                                           const std::string& attribute_name, const std::string& attribute_value,
                                           bool* is_equal) {
  // Only the element's side is lowered, so the expected value must be given in lower case: an
  // attribute "Text" equals "text", but nothing equals an expected "Text". A missing attribute or
  // one that is not a string gives false without an error.
  std::unique_ptr<ostrel::Value> result;
  Status status = GetElementAttributeValue(session, web_view, element_id, attribute_name, &result);
  if (status.IsError()) return status;
  const std::string* actual = result ? result->GetIfString() : nullptr;
  *is_equal = actual && ostrel::ToLowerASCII(*actual) == attribute_value;
  return Status(kOk);
}

// All four numbers are needed, and fractions are dropped by GetInt, so a width of 10.6 becomes 10.
// A width below 1 becomes 0, which GetElementClickableLocation refuses.
Status GetElementRegion(Session* session, WebView* web_view, const std::string& element_id, Rect* region) {
  std::unique_ptr<ostrel::Value> result;
  Status status = CallOnElement(session->GetCurrentFrameId(), web_view, element_id, kGetElementRegionScript, &result);
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* dict = result ? result->GetIfDict() : nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  if (!dict || !GetInt(*dict, "left", &left) || !GetInt(*dict, "top", &top) || !GetInt(*dict, "width", &width) ||
      !GetInt(*dict, "height", &height)) {
    return Status(kUnknownError, "failed to parse value of getElementRegion");
  }
  *region = Rect(left, top, width, height);
  return Status(kOk);
}

// The point is written only when both coordinates are present, so a half-read answer cannot reach
// the caller.
bool ParsePointFromValue(const ostrel::Value& value, Point* point) {
  const ostrel::DictionaryValue* dict = value.GetIfDict();
  int x = 0, y = 0;
  if (!dict || !GetInt(*dict, "x", &x) || !GetInt(*dict, "y", &y)) return false;
  *point = Point(x, y);
  return true;
}

Status ScrollElementRegionIntoView(Session* session, WebView* web_view, const std::string& element_id,
                                   const Rect& region, bool center, const std::string& clickable_element_id,
                                   Point* location) {
  // The starting value does not survive a successful call: the helper replaces it with the
  // region's position in the frame's viewport.
  Point offset = region.origin;
  Status status = ScrollElementRegionIntoViewHelper(session->GetCurrentFrameId(), web_view, element_id, region, center,
                                                    clickable_element_id, &offset);
  if (status.IsError()) return status;
  // In each parent the same area is scrolled into view again, now as a region of the frame
  // element. A 20 by 10 region at (5, 7) in a frame with a 2 pixel border becomes the region at
  // (7, 9) of the frame element. If that element sits at (100, 50), the point becomes (107, 59).
  status = WalkOutOfFrames(
      session, web_view, &offset, [&](const FrameInfo& frame, const std::string& frame_element_id, Point* point) {
        // The frame element must let the click through to its document too.
        return ScrollElementRegionIntoViewHelper(frame.parent_frame_id, web_view, frame_element_id,
                                                 Rect(*point, region.size), center, frame_element_id, point);
      });
  if (status.IsError()) return status;
  *location = offset;
  // Written last, so a failure in some outer frame does not leave the caller with a point that
  // belongs to an inner one.
  return Status(kOk);
}

// Gives a point in the top document: the given offset from the region's top-left, or the region's
// middle when the offset is null. The empty clickable id means that a covered element is not
// reported.
Status ScrollElementIntoView(Session* session, WebView* web_view, const std::string& element_id, const Point* offset,
                             Point* location) {
  Rect region;
  Status status = GetElementRegion(session, web_view, element_id, &region);
  if (status.IsError()) return status;
  status = ScrollElementRegionIntoView(session, web_view, element_id, region, /*center=*/false,
                                       /*clickable_element_id=*/"", location);
  if (status.IsError()) return status;
  if (offset) {
    location->Offset(offset->x, offset->y);
  } else {
    location->Offset(region.Width() / 2, region.Height() / 2);
  }
  return Status(kOk);
}

Status GetElementClickableLocation(Session* session, WebView* web_view, const std::string& element_id,
                                   Point* location) {
  std::string tag_name;
  Status status = QueryElementTagName(session, web_view, element_id, &tag_name);
  if (status.IsError()) return status;
  // From here two ids are in play. The target is what gets shown and scrolled, while the element
  // itself supplies the region and is the one the click must reach. They differ only for an area.
  std::string target_id = element_id;
  if (tag_name == "area") {
    // An area is shown, and scrolled, through the image that uses its map.
    std::unique_ptr<ostrel::Value> image;
    status = CallOnElement(session->GetCurrentFrameId(), web_view, element_id, kFindImageOfAreaScript, &image);
    if (status.IsError()) return status;
    const ostrel::DictionaryValue* reference = image ? image->GetIfDict() : nullptr;
    if (!reference || !reference->GetStringWithoutPathExpansion(GetElementKey(), &target_id)) {
      return Status(kUnknownError, "no element reference returned by script");
    }
  }

  // Visibility is tested before the clock, so an implicit wait of zero still checks once. A failed
  // script ends the wait at once, and only a clear answer of not visible is tried again.
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  while (true) {
    bool is_visible = false;
    status = IsElementVisible(session, web_view, target_id, /*ignore_opacity=*/true, &is_visible);
    if (status.IsError()) return status;
    if (is_visible) break;
    if (ostrel::TimeTicks::Now() - start >= session->implicit_wait) return Status(kElementNotVisible, "");
    ostrel::PlatformThread::Sleep(kClickablePollInterval);
  }

  Rect region;
  // The region is read after the wait, since an element that was hidden a moment ago may have had
  // no size.
  status = GetElementRegion(session, web_view, element_id, &region);
  if (status.IsError()) return status;
  // A region without width or height has no inside to click. Sizes were already cut to whole
  // pixels, so 0.8 counts as zero here.
  if (region.Width() == 0 || region.Height() == 0) return Status(kElementNotInteractable, "element has zero size");
  // This returns the region's top-left in the top document, with the click check made against the
  // original element. For an area, the image is scrolled but the area must take the click.
  status = ScrollElementRegionIntoView(session, web_view, target_id, region, /*center=*/true, element_id, location);
  if (status.IsError()) return status;
  // The scroll result is a corner, and the click belongs in the middle: a corner at (107, 59) with
  // a 20 by 10 region gives (117, 64).
  location->Offset(region.Width() / 2, region.Height() / 2);
  return Status(kOk);
}

// The point is carried outwards by plain addition, without the click checks of
// ScrollElementRegionIntoView. An element centre of (50, 20), a content offset of (2, 2) and a
// frame element at (100, 60) give (152, 82).
Status GetElementLocationInViewCenter(Session* session, WebView* web_view, const std::string& element_id,
                                      Point* location) {
  Point center;
  Status status = GetElementLocationInViewCenterHelper(session->GetCurrentFrameId(), web_view, element_id,
                                                       /*center=*/true, &center);
  if (status.IsError()) return status;
  status = WalkOutOfFrames(session, web_view, &center,
                           [&](const FrameInfo& frame, const std::string& frame_element_id, Point* point) {
                             Point frame_top_left;
                             // The top-left is asked for because the point is already measured
                             // from that corner. The frame's centre would shift the result by half
                             // its size.
                             Status step = GetElementLocationInViewCenterHelper(
                                 frame.parent_frame_id, web_view, frame_element_id, /*center=*/false, &frame_top_left);
                             if (step.IsOk()) point->Offset(frame_top_left.x, frame_top_left.y);
                             return step;
                           });
  if (status.IsError()) return status;
  *location = center;
  return Status(kOk);
}

// Resolves the element to a node id and asks the accessibility domain for that one node. The id is
// checked here because this path does not go through CallOnElement.
Status GetAXNodeByElementId(Session* session, WebView* web_view, const std::string& element_id,
                            std::unique_ptr<ostrel::Value>* axnode) {
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  int node_id = 0;
  status = web_view->GetNodeIdByElement(session->GetCurrentFrameId(), *CreateElement(element_id), &node_id);
  if (status.IsError()) return status;
  ostrel::DictionaryValue params;
  params.SetInteger("nodeId", node_id);
  // Leaves out ancestors, siblings and children, so the answer should hold just the requested
  // node. The size checks below rely on this.
  params.SetBoolean("fetchRelatives", false);
  std::unique_ptr<ostrel::Value> result;
  status = web_view->SendCommandAndGetResult("Accessibility.getPartialAXTree", params, &result);
  if (status.IsError()) return status;
  ostrel::ListValue* nodes = nullptr;
  if (!result || !result->is_dict() || !result->GetDict().GetListWithoutPathExpansion("nodes", &nodes)) {
    return Status(kUnknownError, "No `nodes` found in HVX response");
  }
  // With no node there is nothing to give, and with several it is unclear which belongs to the
  // element, so both are errors and the first is not simply taken.
  if (nodes->empty()) return Status(kUnknownError, "Empty nodes list in HVX response");
  if (nodes->size() > 1) return Status(kUnknownError, "Non-unique node in HVX response");
  // The node is taken out of the response and handed to the caller, who owns it after the response
  // is gone.
  nodes->Remove(0, axnode);
  return Status(kOk);
}
