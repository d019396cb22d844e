// Sending keys to one element: a file input gets its files, a colour input
// (W3C) its value, and anything else the focus and the typed key events.

#include "velmoradriver/element_typing.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/base/files/file_path.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/threading/platform_thread.h"
#include "ostrel/base/time.h"
#include "velmoradriver/element_commands.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/key_converter.h"
#include "velmoradriver/send_keys.h"
#include "velmoradriver/session.h"

namespace {

// The DOM property is inherited, so it is also true for a plain element inside an editable region.
constexpr char kIsContentEditableFunction[] = "element => element.isContentEditable";
constexpr char kSetValueFunction[] = "(element, text) => element.value = text";
// Start and end are the same, so nothing stays selected and the keys are added instead of
// replacing text.
constexpr char kCaretToEndOfValueFunction[] = "elem => elem.setSelectionRange(elem.value.length, elem.value.length)";
// Climbs while the parent is editable: from a <b> in a <p> in an editable <div>, it returns the
// <div>.
constexpr char kOutermostContentEditableFunction[] =
    "function(element) {while (element.parentElement && element.parentElement.isContentEditable) {    element = "
    "element.parentElement;  }return element;}";
// collapse() without an argument moves the range to its end, and the old ranges are removed first,
// so the caret is the only selection left.
constexpr char kCaretToEndOfContentsFunction[] =
    "function(element) {var range = document.createRange();range.selectNodeContents(element);range.collapse();var "
    "sel = window.getSelection();sel.removeAllRanges();sel.addRange(range);}";
// Focuses the element, first blurring whatever had the focus, and fails when
// the focus lands neither on the element nor inside it, looking through the
// shadow roots on the way.
constexpr char kFocusFunction[] =
    "function(element) {"
    "var doc = element.ownerDocument || element;"
    "var previous = doc.activeElement;"
    "if (previous && previous != element) previous.blur();"
    "element.focus();"
    "var active = doc.activeElement;"
    "if (active != element && !element.contains(active)) {"
    "  var root = active && active.shadowRoot;"
    "  while (root) {"
    "    active = root.activeElement;"
    "    if (active == element) break;"
    "    root = active && active.shadowRoot;"
    "  }"
    "}"
    "if (active != element && !element.contains(active)) throw new Error('cannot focus element');"
    "}";

// Pause between two looks at an element that is neither shown nor focused yet.
const ostrel::TimeDelta kFocusPollInterval = ostrel::TimeDelta::FromMilliseconds(100);

// Calls the function in the session's current frame with the element reference as first argument.
// `text` becomes a second argument only when it is not null. The result belongs to the caller.
Status CallOnElement(Session* session, WebView* web_view, const std::string& element_id, const char* function,
                     std::unique_ptr<ostrel::Value>* result, const std::string* text = nullptr) {
  ostrel::ListValue args;
  args.Append(CreateElement(element_id));
  if (text) args.AppendString(*text);
  return web_view->CallFunction(session->GetCurrentFrameId(), function, args, result);
}

// For functions that are run for their effect: the result is dropped and just the status counts.
Status CallOnElement(Session* session, WebView* web_view, const std::string& element_id, const char* function) {
  std::unique_ptr<ostrel::Value> result;
  return CallOnElement(session, web_view, element_id, function, &result);
}

// Waits up to the implicit wait for the element to be shown or focused, then
// requires it enabled and gives it the focus unless it has it already.
Status FocusElementForTyping(Session* session, WebView* web_view, const std::string& element_id) {
  // A malformed id is refused at once instead of being polled for.
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;
  const ostrel::TimeTicks start = ostrel::TimeTicks::Now();
  // Set only on the path where the element is not displayed. A displayed element leaves the loop
  // before the focus is queried, so it goes through kFocusFunction even if it is focused; that
  // function does not blur an element that is already active.
  bool is_focused = false;
  while (true) {
    bool is_displayed = false;
    // Opacity is ignored, so a fully transparent element still counts as shown.
    status = IsElementVisible(session, web_view, element_id, /*ignore_opacity=*/true, &is_displayed);
    if (status.IsError()) return status;
    if (is_displayed) break;
    status = IsElementFocused(session, web_view, element_id, &is_focused);
    if (status.IsError()) return status;
    if (is_focused) break;
    // The time is checked after both tests, so an implicit wait of zero still gives the element
    // one try. With 250 ms and quick scripts, the tries fall at about 0, 100, 200 and 300 ms, and
    // the last one gives up.
    if (ostrel::TimeTicks::Now() - start >= session->implicit_wait) return Status(kElementNotVisible);
    ostrel::PlatformThread::Sleep(kFocusPollInterval);
  }
  bool is_enabled = false;
  // Asked once, after the wait: a disabled element fails immediately and is not polled until it
  // becomes enabled.
  status = CheckElementEnabled(session, web_view, element_id, &is_enabled);
  if (status.IsError()) return status;
  if (!is_enabled) return Status(kInvalidElementState);
  if (is_focused) return Status(kOk);
  return CallOnElement(session, web_view, element_id, kFocusFunction);
}

// Types the keys into the element, focusing it when needed; a text control
// that had no focus gets its caret at the end first, so the keys append.
Status TypeIntoElement(Session* session, WebView* web_view, const std::string& element_id, bool is_text,
                       const ostrel::ListValue& key_list) {
  bool was_focused = false;
  // A failed query counts as not focused, which leads into the focusing step below, where a
  // lasting problem is reported.
  if (IsElementFocused(session, web_view, element_id, &was_focused).IsError()) was_focused = false;
  // Only a text control that has the focus skips this step. Other elements go through the display
  // and enabled checks every time.
  if (!was_focused || !is_text) {
    // Whatever went wrong while focusing, the caller sees the one status kElementNotInteractable.
    if (FocusElementForTyping(session, web_view, element_id).IsError()) return Status(kElementNotInteractable);
  }
  // A control that already had the focus keeps its caret where it is, so keys can go into the
  // middle of the text.
  if (is_text && !was_focused) {
    Status status = CallOnElement(session, web_view, element_id, kCaretToEndOfValueFunction);
    if (status.IsError()) return status;
  }
  // The call names the window and not the element, so the keys land wherever the focus is; focus
  // and caret must be settled before it.
  return SendKeysOnWindow(web_view, key_list, /*release_modifiers=*/true, &session->sticky_modifiers,
                          &ConvertKeysToKeyEvents);
}

// The keys name one path per line.
Status SetFilesOfInput(Session* session, WebView* web_view, const std::string& element_id,
                       const ostrel::ListValue& key_list) {
  // Only strict sessions require the file input to be shown, enabled and focusable. Otherwise a
  // hidden input takes files too.
  if (session->strict_file_interactability) {
    Status status = FocusElementForTyping(session, web_view, element_id);
    if (status.IsError()) return status;
  }
  std::string paths;
  // The items are joined without a separator, and only newlines part the paths: "/a/b" and
  // ".txt\n/c" give /a/b.txt and /c.
  for (const ostrel::Value& item : key_list) {
    const std::string* part = item.GetIfString();
    if (!part) return Status(kInvalidArgument, "'value' is invalid");
    paths += *part;
  }
  if (paths.empty()) return Status(kInvalidArgument, "'text' is empty");

  // Only the driver's own machine can be searched for the files.
  DesktopBrowser* desktop = nullptr;
  // When the browser is not a desktop one, the paths are passed on without looking for the files.
  const bool is_local = session->browser->GetAsDesktop(&desktop).IsOk();
  std::vector<ostrel::FilePath> files;
  // The segments are views into `paths`, which must stay unchanged during the loop. Empty lines
  // are kept, so "/a\n" gives two segments, the second one empty.
  for (std::string_view segment :
       ostrel::SplitStringViews(paths, "\n", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_ALL)) {
    ostrel::FilePath path(segment);
    // The first path that is not found ends the command, before the element has been given any
    // file.
    if (is_local && !ostrel::PathExists(path)) {
      return Status(kInvalidArgument, ostrel::StringPrintf("File not found : %s", std::string(segment).c_str()));
    }
    files.push_back(std::move(path));
  }

  bool multiple = false;
  Status status = IsElementAttributeEqualToIgnoreCase(session, web_view, element_id, "multiple", "true", &multiple);
  if (status.IsError()) return status;
  // A single path is accepted with or without the "multiple" attribute.
  if (files.size() > 1 && !multiple) return Status(kInvalidArgument, "the element can not hold multiple files");
  return web_view->SetFileInputFiles(session->GetCurrentFrameId(), *CreateElement(element_id), files, multiple);
}

// A content-editable region takes the keys at its outermost editable
// ancestor, with the caret at the end of the element's contents unless the
// receiving element has the focus already.
Status TypeIntoContentEditable(Session* session, WebView* web_view, const std::string& element_id, bool is_text,
                               const ostrel::ListValue& key_list) {
  // The focus is queried for both the named element and its outermost editable ancestor, because
  // which one receives the keys depends on `is_text`.
  bool is_focused = false;
  Status status = IsElementFocused(session, web_view, element_id, &is_focused);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> top;
  status = CallOnElement(session, web_view, element_id, kOutermostContentEditableFunction, &top);
  if (status.IsError()) return status;
  // The script's answer must be a dictionary holding the id under the session's element key;
  // anything else, or no answer, is an error.
  const ostrel::DictionaryValue* top_reference = top ? top->GetIfDict() : nullptr;
  std::string top_id;
  if (!top_reference || !top_reference->GetStringWithoutPathExpansion(GetElementKey(), &top_id))
    return Status(kUnknownError, "no element reference returned by script");
  bool is_top_focused = false;
  status = IsElementFocused(session, web_view, top_id, &is_top_focused);
  if (status.IsError()) return status;
  // A text control receives the keys itself, so its own focus counts; for other elements the
  // ancestor's does. With a <p> named inside an editable <div>, the caret goes to the end of the
  // <p>, while the <div> gets the focus and the keys.
  if (is_text ? !is_focused : !is_top_focused) {
    status = CallOnElement(session, web_view, element_id, kCaretToEndOfContentsFunction);
    if (status.IsError()) return status;
  }
  return TypeIntoElement(session, web_view, is_text ? element_id : top_id, is_text, key_list);
}

// Focus and keys for every element that is neither a file input nor a value
// set directly.
Status TypeIntoAnyElement(Session* session, WebView* web_view, const std::string& element_id, bool is_input,
                          const std::string& element_type, const ostrel::ListValue& key_list) {
  std::unique_ptr<ostrel::Value> editable;
  Status status = CallOnElement(session, web_view, element_id, kIsContentEditableFunction, &editable);
  if (status.IsError()) return status;
  // An <input> counts as text only if its type is in the set. The type must already be in lower
  // case, as the lookup is case-sensitive.
  bool is_text = is_input && TextInputTypes().count(element_type);
  // The page is asked about <textarea> only when the element is not a known text input, and the
  // answer goes straight into `is_text`.
  if (!is_text) {
    status = IsElementAttributeEqualToIgnoreCase(session, web_view, element_id, "tagName", "textarea", &is_text);
    if (status.IsError()) return status;
  }
  // A missing or non-boolean answer counts as not editable, and the element is typed into
  // directly.
  if (editable && editable->is_bool() && editable->GetBool())
    return TypeIntoContentEditable(session, web_view, element_id, is_text, key_list);
  return TypeIntoElement(session, web_view, element_id, is_text, key_list);
}

}  // namespace

// Settles the form of the keys first, then reads the tag and type that choose the route. Typing
// has no result, so `value` is left alone.
Status ExecuteTypeElement(Session* session, WebView* web_view, const std::string& element_id,
                          const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* /*value*/) {
  Status status = CheckElement(element_id);
  if (status.IsError()) return status;

  std::string text;
  ostrel::ListValue w3c_keys;
  // Points at the local one-item list for W3C, or is redirected to the list inside `params`; the
  // helpers only borrow it during this call.
  const ostrel::ListValue* key_list = &w3c_keys;
  if (session->w3c) {
    if (!params.GetStringWithoutPathExpansion("text", &text))
      return Status(kInvalidArgument, "'text' must be a string");
    // W3C sends one string and legacy clients a list. Wrapping the string lets everything below
    // handle a single shape.
    w3c_keys.AppendString(text);
  } else if (!params.GetListWithoutPathExpansion("value", &key_list)) {
    return Status(kInvalidArgument, "'value' must be a list");
  }

  bool is_input = false;
  status = IsElementAttributeEqualToIgnoreCase(session, web_view, element_id, "tagName", "input", &is_input);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> type;
  status = GetElementAttributeValue(session, web_view, element_id, "type", &type);
  if (status.IsError()) return status;
  const std::string* type_text = type ? type->GetIfString() : nullptr;
  // Lower-cased because the comparisons below are exact: "FILE" becomes "file". A missing type
  // becomes an empty string.
  const std::string element_type = type_text ? ostrel::ToLowerASCII(*type_text) : std::string();

  // File inputs are picked out before any other route, in both kinds of session, since their keys
  // are paths and not typing.
  if (is_input && element_type == "file") return SetFilesOfInput(session, web_view, element_id, *key_list);
  // `text` is filled only in W3C sessions, so the session test must stay part of this condition;
  // legacy sessions type into such inputs instead.
  if (session->w3c && is_input && ValueSetInputTypes().count(element_type)) {
    std::unique_ptr<ostrel::Value> result;
    // The assignment returns the new value, which is not needed; `result` is there because the
    // overload that takes a text also requires a place for the answer.
    return CallOnElement(session, web_view, element_id, kSetValueFunction, &result, &text);
  }
  return TypeIntoAnyElement(session, web_view, element_id, is_input, element_type, *key_list);
}
