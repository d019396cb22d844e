#ifndef VELMORADRIVER_HALVEX_WEB_VIEW_HOLDER_H_
#define VELMORADRIVER_HALVEX_WEB_VIEW_HOLDER_H_

#include <vector>

class WebViewImpl;

// Locks a view and its ancestors for the holder's lifetime, so that re-entrant
// event handling cannot destroy them meanwhile. A child view whose target went
// away while locked is destroyed when the outermost holder lets go.
class WebViewHolder {
 public:
  explicit WebViewHolder(WebViewImpl* web_view);
  WebViewHolder(const WebViewHolder&) = delete;
  WebViewHolder& operator=(const WebViewHolder&) = delete;
  ~WebViewHolder();

 private:
  struct LockedView {
    WebViewImpl* web_view;
    bool was_locked;
  };

  // From the held view towards the root.
  std::vector<LockedView> views_;
};

#endif  // VELMORADRIVER_HALVEX_WEB_VIEW_HOLDER_H_
