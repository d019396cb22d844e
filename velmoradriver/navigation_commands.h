/*
 * Declares handlers that all share one signature, so a caller can keep them behind a single
 * function pointer type. A handler works on the given session and web view, takes its arguments
 * from `params`, puts an answer, if it has one, in `value`, and reports failure through the
 * returned Status. Those that move the page to another document reset the session's selected frame
 * only on success.
 */
#ifndef VELMORADRIVER_NAVIGATION_COMMANDS_H_
#define VELMORADRIVER_NAVIGATION_COMMANDS_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// The URL of the document of `frame_id` ("" for the top-level document), as
// the page's script reads it.
Status GetFrameUrl(WebView* web_view, const std::string& frame_id, std::string* url);

// The handlers: the browser's history, the page's URL, title and source,
// freezing it, and opening a new window.
Status ExecuteNavigate(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGoBack(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGoForward(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteRefresh(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Gets the session's page load timeout as its budget, as a navigation does, but keeps the selected
// frame.
Status ExecuteFreeze(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteResume(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Answers for the top-level document even while a frame is selected. On an error page the URL
// comes from the web view's GetUrl instead of the script.
Status ExecuteGetUrl(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                     std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetTitle(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Reads the selected frame, unlike ExecuteGetTitle, which reads the top-level document.
Status ExecuteGetSource(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Only the exact text "window" opens a window; an absent, null or different text opens a tab.
Status ExecuteNewWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_NAVIGATION_COMMANDS_H_
