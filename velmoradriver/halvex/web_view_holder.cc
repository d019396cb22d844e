#include "velmoradriver/halvex/web_view_holder.h"

#include "velmoradriver/halvex/frame_tracker.h"
#include "velmoradriver/halvex/web_view_impl.h"

WebViewHolder::WebViewHolder(WebViewImpl* web_view) {
  for (WebViewImpl* view = web_view; view; view = view->GetParent()) {
    views_.push_back({view, view->IsLocked()});
    view->is_locked_ = true;
  }
}

WebViewHolder::~WebViewHolder() {
  // Entries that were locked before belong to an outer holder, and so does
  // everything above them.
  for (const LockedView& entry : views_) {
    if (entry.was_locked) {
      break;
    }
    WebViewImpl* parent = entry.web_view->GetParent();
    if (entry.web_view->IsDetached() && parent) {
      parent->GetFrameTracker()->DeleteTargetForFrame(entry.web_view->GetId());
    } else {
      entry.web_view->is_locked_ = false;
    }
  }
}
