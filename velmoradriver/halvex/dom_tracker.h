#ifndef VELMORADRIVER_HALVEX_DOM_TRACKER_H_
#define VELMORADRIVER_HALVEX_DOM_TRACKER_H_

#include <map>
#include <string>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

namespace ostrel {
class Value;
}  // namespace ostrel

class DevToolsClient;

// Remembers which DOM nodes own a frame, and the id of the frame each holds.
class DomTracker : public DevToolsEventListener {
 public:
  explicit DomTracker(DevToolsClient* client);
  DomTracker(const DomTracker&) = delete;
  DomTracker& operator=(const DomTracker&) = delete;
  ~DomTracker() override;

  // kNoSuchFrame when the node is not a known frame owner.
  Status GetFrameIdForNode(int node_id, std::string* frame_id);

  // DevToolsEventListener:
  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  bool RecordNodeList(const ostrel::Value& nodes);
  bool RecordNode(const ostrel::Value& node);

  std::map<int, std::string> node_to_frame_map_;
};

#endif  // VELMORADRIVER_HALVEX_DOM_TRACKER_H_
