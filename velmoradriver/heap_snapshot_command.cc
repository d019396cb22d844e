// The window command that takes a snapshot of the page's JavaScript heap.

#include "velmoradriver/heap_snapshot_command.h"

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/status.h"

Status ExecuteHeapSnapshot(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                           std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  return web_view->TakeHeapSnapshot(value);
}
