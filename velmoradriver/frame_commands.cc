// Switching the session's current frame into a child frame, to its parent or
// to the top-level document.

#include "velmoradriver/frame_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_printf.h"
#include "velmoradriver/element_util.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/ids.h"
#include "velmoradriver/session.h"

namespace {

// Resolves the `id` of a switch command to a page script with arguments, runs it in the current
// frame, and records the frame it finds in the session. BuildFrameLookup validates the id and
// picks the script; ExecuteSwitchToFrame then asks for the frame's id, fetches its element, marks
// that element and only then changes the session. A null id, or a move to the parent, changes the
// session without calling the page.
constexpr char kFrameElementFunction[] = "function(elem) { return elem; }";
// Yields the first match in document order, or null when nothing matches.
constexpr char kFrameByXPathFunction[] =
    "function(xpath) {  return document.evaluate(xpath, document, null,       XPathResult.FIRST_ORDERED_NODE_TYPE, "
    "null).singleNodeValue;}";
constexpr char kMarkFrameFunction[] = "function(frame, id) {  frame.setAttribute('vq_frame_id_', id);}";
// The parentheses make an appended predicate apply to the combined list. Without them, `[2]` would
// bind to the `frame` branch alone and count among the siblings under each parent.
constexpr char kFrameElementsXPath[] = "(/html/body//iframe|/html/frameset//frame)";
constexpr int kMaxFrameIndex = 65535;

// The script that returns the frame element that `id` names, and its
// arguments.
Status BuildFrameLookup(Session* session, WebView* web_view, const ostrel::Value& id, std::string* function,
                        ostrel::ListValue* args) {
  // A dictionary must be an element reference; it is passed to the script as it came, so the page
  // returns that same element.
  if (const ostrel::DictionaryValue* element = id.GetIfDict()) {
    std::string element_id;
    if (!element->GetStringWithoutPathExpansion(GetElementKey(), &element_id))
      return Status(kInvalidArgument, "missing 'ELEMENT'");
    // Only for its checks: an unknown or stale element fails here.
    bool is_visible = false;
    Status status = IsElementVisible(session, web_view, element_id, /*ignore_opacity=*/true, &is_visible);
    if (status.IsError()) return status;
    *function = kFrameElementFunction;
    args->Append(element->DeepCopy());
    return Status(kOk);
  }
  std::string predicate;
  if (std::optional<int> index = id.GetIfInt()) {
    // The check comes before the addition: index 0 becomes `[1]`, and the largest index, 65535,
    // becomes `[65536]`.
    if (*index < 0 || *index > kMaxFrameIndex) return Status(kInvalidArgument, "'id' out of range");
    // XPath positions count from 1.
    predicate = ostrel::StringPrintf("[%d]", *index + 1);
  } else if (const std::string* name = id.GetIfString()) {
    // Names and ids are accepted as strings only outside W3C mode.
    if (session->w3c) return Status(kInvalidArgument, "'id' can not be string");
    predicate = ostrel::StringPrintf("[@name=\"%s\" or @id=\"%s\"]", name->c_str(), name->c_str());
  } else {
    return Status(kInvalidArgument, "invalid 'id'");
  }
  *function = kFrameByXPathFunction;
  args->AppendString(kFrameElementsXPath + predicate);
  return Status(kOk);
}

}  // namespace

Status ExecuteSwitchToFrame(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  const ostrel::Value* id = params.FindKey("id");
  if (!id) return Status(kInvalidArgument, "missing 'id'");
  // An explicit null means the top-level document, whereas an absent `id` was refused above as an
  // error.
  if (id->is_none()) {
    session->SwitchToTopFrame();
    return Status(kOk);
  }
  std::string function;
  ostrel::ListValue args;
  Status status = BuildFrameLookup(session, web_view, *id, &function, &args);
  if (status.IsError()) return status;

  // All three page calls below run in this frame, since the frame element belongs to the parent
  // document and not to the frame being entered.
  const std::string current_frame = session->GetCurrentFrameId();
  std::string frame_id;
  status = web_view->GetFrameByFunction(current_frame, function, args, &frame_id);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> result;
  // The same lookup runs a second time because the first call yields only the frame's id, while
  // marking needs the element itself.
  status = web_view->CallFunction(current_frame, function, args, &result);
  if (status.IsError()) return status;
  // Covers both an empty result and a JSON null, which the XPath script returns when nothing
  // matches.
  const ostrel::DictionaryValue* frame_element = result ? result->GetIfDict() : nullptr;
  if (!frame_element) return Status(kUnknownError, "fail to locate the sub frame element");

  // Later commands find the frame element again by this marker.
  const std::string marker = GenerateId();
  // The order must match the parameters of the marking script: the element first, then the marker.
  ostrel::ListValue mark_args;
  mark_args.Append(frame_element->DeepCopy());
  mark_args.AppendString(marker);
  std::unique_ptr<ostrel::Value> ignored;
  status = web_view->CallFunction(current_frame, kMarkFrameFunction, mark_args, &ignored);
  if (status.IsError()) return status;
  // The session changes last, so a failure in any step above leaves the current frame as it was.
  session->SwitchToSubFrame(frame_id, marker);
  return Status(kOk);
}

Status ExecuteSwitchToParentFrame(Session* session, WebView* /*web_view*/, const ostrel::DictionaryValue& /*params*/,
                                  std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  session->SwitchToParentFrame();
  return Status(kOk);
}
