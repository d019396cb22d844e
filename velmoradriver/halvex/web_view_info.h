#ifndef VELMORADRIVER_HALVEX_WEB_VIEW_INFO_H_
#define VELMORADRIVER_HALVEX_WEB_VIEW_INFO_H_

#include <cstddef>
#include <string>
#include <vector>

#include "velmoradriver/status.h"

// The DevTools target types, numbered as the window-types capability expects.
enum class WebViewType {
  kApp = 0,
  kBackgroundPage,
  kPage,
  kWorker,
  kWebView,
  kIFrame,
  kOther,
  kServiceWorker,
  kSharedWorker,
  kExternal,
  kBrowser,
};

// One target of json/list.
struct WebViewInfo {
  WebViewInfo(const std::string& id, const std::string& debugger_url, const std::string& url, WebViewType type);

  bool IsInactiveBackgroundPage() const;

  std::string id;
  // Empty while another client is attached to the target.
  std::string debugger_url;
  std::string url;
  WebViewType type;
};

// The targets in the order json/list gave them.
class WebViewInfoList {
 public:
  WebViewInfoList();
  explicit WebViewInfoList(std::vector<WebViewInfo> info_list);

  const WebViewInfo& Get(size_t index) const;
  size_t GetSize() const;
  // The first entry with that id, or null.
  const WebViewInfo* GetForId(const std::string& id) const;

 private:
  std::vector<WebViewInfo> views_info_;
};

// Exact match of a json/list type name.
Status ParseWebViewType(const std::string& name, WebViewType* type);

// Replaces `list` only when the whole body parses; entries of a type we do not
// know are left out.
Status ParseWebViewInfoList(const std::string& data, WebViewInfoList* list);

#endif  // VELMORADRIVER_HALVEX_WEB_VIEW_INFO_H_
