/*
 * Keeps a map from DOM node id to frame id, fed by the DOM events of one DevTools client. The
 * constructor registers the tracker as a listener, and connecting or a new document empties the
 * map and asks for the document again. Node events are walked recursively through their children,
 * and GetFrameIdForNode answers from the map alone without asking the browser.
 */
#include "velmoradriver/halvex/dom_tracker.h"

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/devtools_client.h"

namespace {

std::string ToCompactJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

}  // namespace

DomTracker::DomTracker(DevToolsClient* client) { client->AddListener(this); }

DomTracker::~DomTracker() = default;

Status DomTracker::GetFrameIdForNode(int node_id, std::string* frame_id) {
  auto it = node_to_frame_map_.find(node_id);
  if (it == node_to_frame_map_.end()) {
    // The output string is left untouched here.
    return Status(kNoSuchFrame, "element is not a frame");
  }
  *frame_id = it->second;
  return Status(kOk);
}

Status DomTracker::OnConnected(DevToolsClient* client) {
  // Cleared before the request, so that nodes reported in response to it are not wiped.
  node_to_frame_map_.clear();
  return client->SendCommand("DOM.getDocument", ostrel::DictionaryValue());
}

Status DomTracker::OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) {
  if (method == "DOM.setChildNodes") {
    const ostrel::Value* nodes = params.FindKey("nodes");
    if (!nodes) {
      return Status(kUnknownError, "DOM.setChildNodes missing 'nodes'");
    }
    if (!RecordNodeList(*nodes)) {
      return Status(kUnknownError, "DOM.setChildNodes has invalid 'nodes': " + ToCompactJson(*nodes));
    }
  } else if (method == "DOM.childNodeInserted") {
    const ostrel::Value* node = params.FindKey("node");
    if (!node) {
      return Status(kUnknownError, "DOM.childNodeInserted missing 'node'");
    }
    if (!RecordNode(*node)) {
      return Status(kUnknownError, "DOM.childNodeInserted has invalid 'node': " + ToCompactJson(*node));
    }
  } else if (method == "DOM.documentUpdated") {
    node_to_frame_map_.clear();
    // The fresh document arrives as events; the answer itself tells nothing.
    client->SendCommandAndIgnoreResponse("DOM.getDocument", ostrel::DictionaryValue());
  }
  // Events with other names are accepted and ignored.
  return Status(kOk);
}

bool DomTracker::RecordNodeList(const ostrel::Value& nodes) {
  const ostrel::ListValue* list = nodes.GetIfList();
  if (!list) {
    return false;
  }
  for (const ostrel::Value& node : *list) {
    // Stops at the first bad node but keeps those already recorded: if the second of three is bad,
    // the first stays and the third is never read.
    if (!RecordNode(node)) {
      return false;
    }
  }
  return true;
}

bool DomTracker::RecordNode(const ostrel::Value& node) {
  const ostrel::DictionaryValue* dict = node.GetIfDict();
  int node_id = 0;
  if (!dict || !dict->GetIntegerWithoutPathExpansion("nodeId", &node_id)) {
    return false;
  }
  std::string frame_id;
  if (dict->GetStringWithoutPathExpansion("frameId", &frame_id)) {
    // emplace does not overwrite, so a node reported twice keeps its first frame id until the map
    // is cleared.
    node_to_frame_map_.emplace(node_id, frame_id);
  }
  // Only "children" is followed; a node under another key, such as "contentDocument", is not
  // recorded.
  const ostrel::Value* children = dict->FindKey("children");
  return children ? RecordNodeList(*children) : true;
}
