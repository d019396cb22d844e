// Window commands that pass Cast requests on to the browser and report its
// sinks and issues.

#include "velmoradriver/cast_commands.h"

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/status.h"

Status ExecuteSetSinkToUse(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return web_view->SendCommand("Cast.setSinkToUse", params);
}

Status ExecuteStartTabMirroring(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return web_view->SendCommand("Cast.startTabMirroring", params);
}

Status ExecuteStopCasting(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* /*value*/, Timeout* /*timeout*/) {
  return web_view->SendCommand("Cast.stopCasting", params);
}

Status ExecuteGetSinks(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                       std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  *value = web_view->GetCastSinks();
  return Status(kOk);
}

Status ExecuteGetIssueMessage(Session* /*session*/, WebView* web_view, const ostrel::DictionaryValue& /*params*/,
                              std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  *value = web_view->GetCastIssueMessage();
  return Status(kOk);
}
