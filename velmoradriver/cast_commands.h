/*
 * Declares the Cast handlers that act on a single web view. They share one parameter list,
 * although their definitions use neither the session nor the timeout. Three send `params`
 * unchanged as a DevTools command and leave `value` alone; the two getters ignore `params` and
 * fill `value` from the web view.
 */
#ifndef VELMORADRIVER_CAST_COMMANDS_H_
#define VELMORADRIVER_CAST_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Pass the Cast commands on to the browser and report its sinks and issues.
Status ExecuteSetSinkToUse(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteStartTabMirroring(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteStopCasting(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Returns ok whatever the web view holds, and replaces any earlier `value`.
Status ExecuteGetSinks(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetIssueMessage(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_CAST_COMMANDS_H_
