#ifndef VELMORADRIVER_HALVEX_FRAME_TRACKER_H_
#define VELMORADRIVER_HALVEX_FRAME_TRACKER_H_

#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/status.h"

class DevToolsClient;
class WebView;
class WebViewImpl;

// Remembers the default execution context of each frame of a page, the frames
// the browser reported as attached, and owns a child web view for each frame
// that the browser runs as a target of its own.
class FrameTracker : public DevToolsEventListener {
 public:
  // `web_view` owns the tracker and is the parent of every child view.
  FrameTracker(DevToolsClient* client, WebViewImpl* web_view);
  FrameTracker(const FrameTracker&) = delete;
  FrameTracker& operator=(const FrameTracker&) = delete;
  ~FrameTracker() override;

  // kNoSuchExecutionContext when the frame has no default context.
  Status GetContextIdForFrame(const std::string& frame_id, int* context_id);
  // The view that owns the frame, searching child views recursively; null when
  // none does.
  WebView* GetTargetForFrame(const std::string& frame_id);
  bool IsKnownFrame(const std::string& frame_id) const;
  // Destroys the child view of that frame target, if there is one.
  void DeleteTargetForFrame(const std::string& frame_id);

  // DevToolsEventListener:
  Status OnConnected(DevToolsClient* client) override;
  Status OnEvent(DevToolsClient* client, const std::string& method, const ostrel::DictionaryValue& params) override;

 private:
  struct ChildTarget {
    std::string session_id;
    std::unique_ptr<WebViewImpl> web_view;
  };
  using TargetMap = std::map<std::string, ChildTarget>;

  Status OnExecutionContextCreated(const std::string& method, const ostrel::DictionaryValue& params);
  Status OnExecutionContextDestroyed(const std::string& method, const ostrel::DictionaryValue& params);
  Status OnAttachedToTarget(const ostrel::DictionaryValue& params);
  void OnDetachedFromTarget(const ostrel::DictionaryValue& params);
  TargetMap::iterator FindTargetBySessionId(const std::string& session_id);

  std::map<std::string, int> frame_to_context_map_;
  // Keyed by target id, which for a frame target is also its frame id.
  TargetMap frame_to_target_map_;
  std::unordered_set<std::string> attached_frames_;
  WebViewImpl* web_view_;
};

#endif  // VELMORADRIVER_HALVEX_FRAME_TRACKER_H_
