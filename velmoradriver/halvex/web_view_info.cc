/*
 * Turns the JSON list of DevTools targets into WebViewInfo entries and looks them up by index or
 * id. ParseWebViewInfoList checks each item, maps its type name through the table used by
 * ParseWebViewType, and hands over a finished list only at the end. A malformed item fails the
 * whole call, whereas an unknown type only drops that item.
 */
#include "velmoradriver/halvex/web_view_info.h"

#include <array>
#include <memory>
#include <utility>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"

namespace {

struct TypeName {
  WebViewType type;
  const char* name;
};

// The size has to match the number of rows: a larger one would leave entries with a null name,
// which the comparison in ParseWebViewType must not meet.
constexpr std::array<TypeName, 11> kTypeNames = {{
    {WebViewType::kApp, "app"},
    {WebViewType::kBackgroundPage, "background_page"},
    {WebViewType::kPage, "page"},
    {WebViewType::kWorker, "worker"},
    {WebViewType::kWebView, "webview"},
    {WebViewType::kIFrame, "iframe"},
    {WebViewType::kOther, "other"},
    {WebViewType::kServiceWorker, "service_worker"},
    {WebViewType::kSharedWorker, "shared_worker"},
    {WebViewType::kExternal, "external"},
    {WebViewType::kBrowser, "browser"},
}};

}  // namespace

WebViewInfo::WebViewInfo(const std::string& id, const std::string& debugger_url, const std::string& url,
                         WebViewType type)
    : id(id), debugger_url(debugger_url), url(url), type(type) {}

bool WebViewInfo::IsInactiveBackgroundPage() const {
  return type == WebViewType::kBackgroundPage && debugger_url.empty();
}

WebViewInfoList::WebViewInfoList() = default;

WebViewInfoList::WebViewInfoList(std::vector<WebViewInfo> info_list) : views_info_(std::move(info_list)) {}

// The index is not checked; it has to be below GetSize().
const WebViewInfo& WebViewInfoList::Get(size_t index) const { return views_info_[index]; }

size_t WebViewInfoList::GetSize() const { return views_info_.size(); }

const WebViewInfo* WebViewInfoList::GetForId(const std::string& id) const {
  for (const WebViewInfo& info : views_info_) {
    // Points into the list's own storage, so it is valid only until the list is assigned to or
    // destroyed.
    if (info.id == id) return &info;
  }
  return nullptr;
}

Status ParseWebViewType(const std::string& name, WebViewType* type) {
  for (const TypeName& entry : kTypeNames) {
    if (name == entry.name) {
      *type = entry.type;
      return Status(kOk);
    }
  }
  // `type` is left unwritten here, so callers must look at the status before reading it.
  return Status(kUnknownError, "DevTools returned unknown type:" + name);
}

Status ParseWebViewInfoList(const std::string& data, WebViewInfoList* list) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(data);
  if (!value) return Status(kUnknownError, "DevTools returned invalid JSON");
  const ostrel::ListValue* items = nullptr;
  if (!value->GetAsList(&items)) return Status(kUnknownError, "DevTools did not return list");

  // Collected apart from `list`, so that an early return leaves the caller's old entries in place.
  std::vector<WebViewInfo> views;
  for (const ostrel::Value& item : *items) {
    const ostrel::DictionaryValue* info = nullptr;
    if (!item.GetAsDictionary(&info)) return Status(kUnknownError, "DevTools contains non-dictionary item");
    std::string id;
    if (!info->GetString("id", &id)) return Status(kUnknownError, "DevTools did not include id");
    std::string type_name;
    if (!info->GetString("type", &type_name)) return Status(kUnknownError, "DevTools did not include type");
    std::string url;
    // These checks come before the type is looked up, so an item of unknown type that lacks a url
    // still fails the whole list.
    if (!info->GetString("url", &url)) return Status(kUnknownError, "DevTools did not include url");
    std::string debugger_url;
    // Optional, hence the ignored result: a missing key leaves the text empty, which
    // IsInactiveBackgroundPage relies on.
    info->GetString("webSocketDebuggerUrl", &debugger_url);
    WebViewType type;
    // Browsers keep adding target types; one we do not drive is no reason to
    // lose the whole list.
    if (ParseWebViewType(type_name, &type).IsError()) {
      VLOG(1) << "leaving out DevTools target " << id << " of unknown type " << type_name;
      continue;
    }
    views.emplace_back(id, debugger_url, url, type);
  }
  *list = WebViewInfoList(std::move(views));
  return Status(kOk);
}
