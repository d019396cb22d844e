/*
 * Handlers for the session's current window, with the same parameter list as the handler
 * ScriptedCommand binds as a WindowCommand. On success `value` receives a dictionary of x, y,
 * width and height; on error it is left as it was.
 */
#ifndef VELMORADRIVER_WINDOW_RECT_COMMANDS_H_
#define VELMORADRIVER_WINDOW_RECT_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Used only through pointers here, so declarations are enough.
class Session;
class Timeout;
class WebView;

// Read, place and size the current window, or change its state; each answers
// with the window's rect afterwards.
Status ExecuteGetWindowRect(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// The one handler here that reads `params`: x with y, and width with height, take effect only as
// pairs.
Status ExecuteSetWindowRect(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMaximizeWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMinimizeWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFullscreenWindow(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_WINDOW_RECT_COMMANDS_H_
