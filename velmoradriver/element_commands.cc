// The commands that read one element (state, text, attributes, properties,
// style, geometry, accessibility), compare element ids, submit a form and
// capture an element, and the element-command wrapper they all run in.

#include "velmoradriver/element_commands.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_util.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/scripts/atoms.h"
#include "velmoradriver/session.h"

namespace {

// Reads the live DOM property, which follows what the user typed, rather than the value attribute
// from the markup.
constexpr char kGetValueFunction[] = "function(elem) { return elem['value'] }";
// HTML documents report tagName in upper case, so it is lowered here to give one spelling.
constexpr char kGetTagNameFunction[] = "function(elem) { return elem.tagName.toLowerCase() }";
// Answers with the string 'true' or null instead of a boolean, whatever value the markup gave the
// attribute: disabled="false" still yields 'true'.
constexpr char kHasBooleanAttributeFunction[] = "(elem, attribute) => elem.hasAttribute(attribute) ? 'true' : null";
constexpr char kGetAttributeFunction[] = "(elem, attribute) => elem.getAttribute(attribute)";
constexpr char kGetPropertyFunction[] = "function(elem, name) { return elem[name] }";
// The outer parentheses make the braces parse as an object literal; without them a script would
// read them as a block.
constexpr char kViewportExpression[] =
    "({x: window.pageXOffset,  y: window.pageYOffset,  height: document.documentElement.clientHeight,  width: "
    "document.documentElement.clientWidth,  device_pixel_ratio: window.devicePixelRatio})";

// Runs `function` on the element, with `further` arguments after its
// reference, in the current frame; the page's answer is the result.
template <typename... Values>
Status CallOnElement(Session* session, WebView* web_view, const std::string& element_id, const std::string& function,
                     std::unique_ptr<ostrel::Value>* value, Values&&... further) {
  // The id is checked before anything is sent, so callers that go through here need no check of
  // their own unless they must report a bad id ahead of other errors.
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  // The element reference comes first and the further arguments follow in the order given. For a
  // property read the list is [reference, name], matching the (elem, name) parameters of the
  // function.
  ostrel::ListValue args;
  args.Append(CreateElement(element_id));
  (args.Append(std::forward<Values>(further)), ...);
  return web_view->CallFunction(session->GetCurrentFrameId(), function, args, value);
}

Status CallAtomOnElement(Session* session, WebView* web_view, const std::string& element_id, const char* const* atom,
                         std::unique_ptr<ostrel::Value>* value) {
  // An atom is stored as an array of string pieces; they are joined into one function text before
  // the call.
  return CallOnElement(session, web_view, element_id, JoinAtom(atom), value);
}

// Fails both when the parameter is absent and when it is not a string; the message is the same for
// the two.
Status GetStringParam(const ostrel::DictionaryValue& params, const char* name, std::string* out) {
  if (!params.GetString(name, out)) return Status(kInvalidArgument, std::string("missing '") + name + "'");
  return Status(kOk);
}

// Copies the "value" of the node's member `name` ("name" or "role").
Status GetAXNodeMemberValue(Session* session, WebView* web_view, const std::string& element_id, const std::string& name,
                            std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::Value> axnode;
  // Fetches the accessibility node into axnode, which owns all that the pointers below refer to.
  Status status = GetAXNodeByElementId(session, web_view, element_id, &axnode);
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* node = axnode ? axnode->GetIfDict() : nullptr;
  const ostrel::DictionaryValue* member = nullptr;
  // An element with no node, or whose node lacks this member, succeeds with an empty string, so
  // callers can't tell it from an empty label.
  if (!node || !node->GetDictionaryWithoutPathExpansion(name, &member)) {
    *value = std::make_unique<ostrel::Value>("");
    return Status(kOk);
  }
  // A member that exists without a "value" is a malformed answer and becomes an error, unlike a
  // missing member. The value is cloned below because the original is destroyed with axnode on
  // return.
  const ostrel::Value* member_value = member->FindKey("value");
  if (!member_value) return Status(kUnknownError, "No " + name + " value found in the node in HVX response");
  *value = member_value->Clone();
  return Status(kOk);
}

// The page's scroll offset, client size and device pixel ratio.
struct Viewport {
  double x = 0;
  double y = 0;
  double height = 0;
  double width = 0;
  // Greater than 0 once GetViewport has succeeded, so it can be used as a divisor.
  double device_pixel_ratio = 0;
};

// Evaluates one expression so that all five numbers come from the same moment. On an error the
// fields may be partly filled, and the caller must not use them.
Status GetViewport(WebView* web_view, Viewport* viewport) {
  std::unique_ptr<ostrel::Value> result;
  Status status = web_view->EvaluateScript(std::string(), kViewportExpression, /*await_promise=*/false, &result);
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* dict = result ? result->GetIfDict() : nullptr;
  // A page may replace these globals; a non-number is refused rather than
  // read as 0.
  if (!dict || !dict->GetDoubleWithoutPathExpansion("x", &viewport->x) ||
      !dict->GetDoubleWithoutPathExpansion("y", &viewport->y) ||
      !dict->GetDoubleWithoutPathExpansion("height", &viewport->height) ||
      !dict->GetDoubleWithoutPathExpansion("width", &viewport->width) ||
      !dict->GetDoubleWithoutPathExpansion("device_pixel_ratio", &viewport->device_pixel_ratio) ||
      !(viewport->device_pixel_ratio > 0)) {
    // The ratio test above is written as a negated "greater than" so that NaN is refused along
    // with zero and negative numbers. ExecuteElementScreenshot divides by this ratio.
    return Status(kUnknownError, "unable to read the page's viewport");
  }
  return Status(kOk);
}

}  // namespace

// The set is built on the first call and lives until the program ends, so callers may keep the
// reference. The same holds for the three functions below. The names are lower case, and a lookup
// must lower its key first.
const std::set<std::string>& TextInputTypes() {
  static const std::set<std::string> types{"text", "search", "tel", "url", "password"};
  return types;
}

// Contains all of TextInputTypes plus the date, number, range, color and file kinds. Button-like
// types and checkboxes are left out.
const std::set<std::string>& EditableInputTypes() {
  static const std::set<std::string> types{"text",           "search", "url",   "tel",   "email",
                                           "password",       "date",   "month", "week",  "time",
                                           "datetime-local", "number", "range", "color", "file"};
  return types;
}

// A subset of EditableInputTypes; a type added here belongs there too.
const std::set<std::string>& ValueSetInputTypes() {
  static const std::set<std::string> types{"color"};
  return types;
}

// Names are stored in lower case and matched exactly, so look them up with a lowered name, as
// ExecuteGetElementAttribute does. Adding a name changes that command's answer for the attribute
// from its text to 'true'.
const std::set<std::string>& BooleanAttributeNames() {
  static const std::set<std::string> names{"allowfullscreen",
                                           "allowpaymentrequest",
                                           "allowusermedia",
                                           "async",
                                           "autofocus",
                                           "autoplay",
                                           "checked",
                                           "compact",
                                           "complete",
                                           "controls",
                                           "declare",
                                           "default",
                                           "defaultchecked",
                                           "defaultselected",
                                           "defer",
                                           "disabled",
                                           "ended",
                                           "formnovalidate",
                                           "hidden",
                                           "indeterminate",
                                           "iscontenteditable",
                                           "ismap",
                                           "itemscope",
                                           "loop",
                                           "multiple",
                                           "muted",
                                           "nohref",
                                           "nomodule",
                                           "noresize",
                                           "noshade",
                                           "novalidate",
                                           "nowrap",
                                           "open",
                                           "paused",
                                           "playsinline",
                                           "pubdate",
                                           "readonly",
                                           "required",
                                           "reversed",
                                           "scoped",
                                           "seamless",
                                           "seeking",
                                           "selected",
                                           "truespeed",
                                           "typemustmatch",
                                           "willvalidate"};
  return names;
}

// Takes the element id from "id" and falls back to "element" when "id" is absent or not a string;
// if both are strings, "id" wins. The id's form is not checked here but left to the handlers. The
// params are passed on whole, so a handler can read its own entries from them.
Status ExecuteElementCommand(const ElementCommand& command, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* /*timeout*/) {
  std::string id;
  if (!params.GetString("id", &id) && !params.GetString("element", &id)) {
    return Status(kInvalidArgument, "element identifier must be a string");
  }
  return command.Run(session, web_view, id, params, value);
}

Status ExecuteGetElementText(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallAtomOnElement(session, web_view, element_id, kGetTextAtom, value);
}

// Gives the current value property; the value attribute is read through
// ExecuteGetElementAttribute.
Status ExecuteGetElementValue(Session* session, WebView* web_view, const std::string& element_id,
                              const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallOnElement(session, web_view, element_id, kGetValueFunction, value);
}

Status ExecuteGetElementTagName(Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallOnElement(session, web_view, element_id, kGetTagNameFunction, value);
}

Status ExecuteIsElementSelected(Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallAtomOnElement(session, web_view, element_id, kIsSelectedAtom, value);
}

// The element id is checked first, so a bad id is reported even in an XML document, where the
// answer would otherwise be a plain false.
Status ExecuteIsElementEnabled(Session* session, WebView* web_view, const std::string& element_id,
                               const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  bool is_xml = false;
  status = IsDocumentTypeXml(session, web_view, &is_xml);
  if (status.IsError()) return status;
  // Elements of an XML document count as disabled, and the atom is not run for them.
  if (is_xml) {
    *value = std::make_unique<ostrel::Value>(false);
    return Status(kOk);
  }
  return CallAtomOnElement(session, web_view, element_id, kIsEnabledAtom, value);
}

Status ExecuteIsElementDisplayed(Session* session, WebView* web_view, const std::string& element_id,
                                 const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallAtomOnElement(session, web_view, element_id, kIsDisplayedAtom, value);
}

// The same atom supplies x and y to ExecuteGetElementRect.
Status ExecuteGetElementLocation(Session* session, WebView* web_view, const std::string& element_id,
                                 const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallAtomOnElement(session, web_view, element_id, kGetLocationAtom, value);
}

Status ExecuteGetElementSize(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallAtomOnElement(session, web_view, element_id, kGetSizeAtom, value);
}

Status ExecuteSubmitElement(Session* session, WebView* web_view, const std::string& element_id,
                            const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return CallAtomOnElement(session, web_view, element_id, kSubmitAtom, value);
}

// Merges the answers of the location and size atoms into one dictionary. The first failing call
// ends the command, and value is set only when all four numbers were found.
Status ExecuteGetElementRect(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::Value> location;
  Status status = CallAtomOnElement(session, web_view, element_id, kGetLocationAtom, &location);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> size;
  status = CallAtomOnElement(session, web_view, element_id, kGetSizeAtom, &size);
  if (status.IsError()) return status;
  const ostrel::DictionaryValue* location_dict = location ? location->GetIfDict() : nullptr;
  const ostrel::DictionaryValue* size_dict = size ? size->GetIfDict() : nullptr;
  // Covers both an unset answer and one of another type, such as null from the page.
  if (!location_dict || !size_dict) return Status(kUnknownError, "could not convert to DictionaryValue");
  double x = 0, y = 0, width = 0, height = 0;
  // Each number is checked separately so that the error names the one that is missing. They are
  // read as doubles, which keeps fractional positions and sizes.
  if (!location_dict->GetDoubleWithoutPathExpansion("x", &x)) {
    return Status(kUnknownError, "x coordinate is missing in element location");
  }
  if (!location_dict->GetDoubleWithoutPathExpansion("y", &y)) {
    return Status(kUnknownError, "y coordinate is missing in element location");
  }
  if (!size_dict->GetDoubleWithoutPathExpansion("height", &height)) {
    return Status(kUnknownError, "height is missing in element size");
  }
  if (!size_dict->GetDoubleWithoutPathExpansion("width", &width)) {
    return Status(kUnknownError, "width is missing in element size");
  }
  // A fresh dictionary is built so that the result holds exactly these four keys, whatever else
  // the atoms returned. ExecuteElementScreenshot reuses it as its clip and overwrites or adds
  // keys.
  auto rect = std::make_unique<ostrel::DictionaryValue>();
  rect->SetDouble("x", x);
  rect->SetDouble("y", y);
  rect->SetDouble("width", width);
  rect->SetDouble("height", height);
  *value = std::move(rect);
  return Status(kOk);
}

// This query has a side effect: it may scroll the page to bring the element into view, and the
// location is the one after scrolling.
Status ExecuteGetElementLocationInView(Session* session, WebView* web_view, const std::string& element_id,
                                       const ostrel::DictionaryValue& /*params*/,
                                       std::unique_ptr<ostrel::Value>* value) {
  // A zero offset asks for the element's top left corner rather than a point inside it.
  const Point offset(0, 0);
  Point location;
  Status status = ScrollElementIntoView(session, web_view, element_id, &offset, &location);
  if (status.IsError()) return status;
  *value = CreateValueFrom(location);
  return Status(kOk);
}

// Sessions outside W3C mode leave the whole decision to GetElementAttributeValue. In W3C mode a
// boolean attribute answers 'true' or null, and others answer their text, or null when absent.
Status ExecuteGetElementAttribute(Session* session, WebView* web_view, const std::string& element_id,
                                  const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  std::string name;
  Status status = GetStringParam(params, "name", &name);
  if (status.IsError()) return status;
  if (!session->w3c) return GetElementAttributeValue(session, web_view, element_id, name, value);
  // Only the lookup uses the lowered name; the page gets the name as the client wrote it. For
  // example, "Disabled" is found as "disabled" and selects the hasAttribute function, while "href"
  // selects getAttribute.
  const bool is_boolean = BooleanAttributeNames().count(ostrel::ToLowerASCII(name)) > 0;
  return CallOnElement(session, web_view, element_id, is_boolean ? kHasBooleanAttributeFunction : kGetAttributeFunction,
                       value, ostrel::Value(name));
}

Status ExecuteGetElementProperty(Session* session, WebView* web_view, const std::string& element_id,
                                 const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  // Repeats the check made in CallOnElement so that a bad element id is reported before a missing
  // "name".
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  std::string name;
  status = GetStringParam(params, "name", &name);
  if (status.IsError()) return status;
  return CallOnElement(session, web_view, element_id, kGetPropertyFunction, value, ostrel::Value(name));
}

// Answers with the effective style as a string. In an XML document the answer is an empty string,
// and "propertyName" is not read, so leaving it out is no error there.
Status ExecuteGetElementCSSProperty(Session* session, WebView* web_view, const std::string& element_id,
                                    const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  bool is_xml = false;
  Status status = IsDocumentTypeXml(session, web_view, &is_xml);
  if (status.IsError()) return status;
  // Stays empty in the XML case and is returned as it is.
  std::string property_value;
  if (!is_xml) {
    std::string property_name;
    status = GetStringParam(params, "propertyName", &property_name);
    if (status.IsError()) return status;
    status = GetElementEffectiveStyle(session, web_view, element_id, property_name, &property_value);
    if (status.IsError()) return status;
  }
  *value = std::make_unique<ostrel::Value>(std::move(property_value));
  return Status(kOk);
}

// The label is the "name" member of the accessibility node; an element without one gives an empty
// string.
Status ExecuteGetComputedLabel(Session* session, WebView* web_view, const std::string& element_id,
                               const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return GetAXNodeMemberValue(session, web_view, element_id, "name", value);
}

Status ExecuteGetComputedRole(Session* session, WebView* web_view, const std::string& element_id,
                              const ostrel::DictionaryValue& /*params*/, std::unique_ptr<ostrel::Value>* value) {
  return GetAXNodeMemberValue(session, web_view, element_id, "role", value);
}

// Compares the two ids as text without asking the page. Neither id is checked for form or for
// still belonging to a live element, so two equal strings give true even if no such element
// exists.
Status ExecuteIsElementEqual(Session* /*session*/, WebView* /*web_view*/, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  std::string other;
  if (!params.GetString("other", &other)) return Status(kInvalidArgument, "'other' must be a string");
  *value = std::make_unique<ostrel::Value>(element_id == other);
  return Status(kOk);
}

// Captures the part of the element that fits in the viewport. The order matters: scrolling changes
// both the element's place in the viewport and the page's scroll offset, so the location comes
// from the scroll itself and the viewport is read after it.
Status ExecuteElementScreenshot(Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  // The view is brought to the front before anything is measured, and a failure here ends the
  // command.
  Status status = session->browser->ActivateWebView(web_view->GetId());
  if (status.IsError()) return status;
  const Point offset(0, 0);
  Point location;
  // The location is relative to the viewport, and the clip is built from it below.
  status = ScrollElementIntoView(session, web_view, element_id, &offset, &location);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> rect;
  // Width and height are what is kept from this rectangle; its x and y are replaced below. The
  // handler ignores params, so passing the screenshot's own is harmless.
  status = ExecuteGetElementRect(session, web_view, element_id, params, &rect);
  if (status.IsError()) return status;
  Viewport viewport;
  status = GetViewport(web_view, &viewport);
  if (status.IsError()) return status;
  // Points into rect, so the edits below change the dictionary that is later handed over as the
  // clip.
  ostrel::DictionaryValue* clip = rect ? rect->GetIfDict() : nullptr;
  if (!clip) return Status(kUnknownError, "Element Rect is not a dictionary");
  double height = 0, width = 0;
  clip->GetDouble("height", &height);
  clip->GetDouble("width", &width);
  // Turns viewport coordinates into page coordinates by adding the scroll offset: with the page
  // scrolled down by 1000 and the element 200 below the top of the viewport, y is 1200.
  clip->SetDouble("x", viewport.x + location.x);
  clip->SetDouble("y", viewport.y + location.y);
  // Cancels the device pixel ratio, so the image size follows CSS pixels: a ratio of 2 gives a
  // scale of 0.5.
  clip->SetDouble("scale", 1 / viewport.device_pixel_ratio);
  // Cuts the clip at the bottom edge of the viewport. An element 900 high that starts at 100 in a
  // viewport of 800 is captured to a height of 700; one that fits keeps its own height. The width
  // is limited at the right edge in the same way.
  clip->SetDouble("height", std::min(height, viewport.height - location.y));
  clip->SetDouble("width", std::min(width, viewport.width - location.x));
  ostrel::DictionaryValue screenshot_params;
  // Moves the rectangle into the parameters, so all changes through clip have to be made before
  // this.
  screenshot_params.Set("clip", std::move(rect));
  std::string screenshot;
  // The string returned by the view becomes the command's value unchanged; on an error value is
  // left alone.
  status = web_view->CaptureScreenshot(&screenshot, screenshot_params);
  if (status.IsError()) return status;
  *value = std::make_unique<ostrel::Value>(std::move(screenshot));
  return Status(kOk);
}
