/*
 * Declares commands that share one signature, so a caller can pick any of them through a single
 * function pointer type. Mouse commands build on each other through the session: a move stores the
 * position that later button events use, and a press stores the button that later moves carry.
 * Touch down, up and move take their point from the parameters and leave the session alone. No
 * command writes `value` or uses `timeout`.
 */
#ifndef VELMORADRIVER_LEGACY_INPUT_COMMANDS_H_
#define VELMORADRIVER_LEGACY_INPUT_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Only pointers to these appear below, so declaring them is enough.
class Session;
class Timeout;
class WebView;

// The legacy mouse and touch commands, which act where the pointer last was
// or where the parameters say.
Status ExecuteMouseMove(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// The button commands read an optional "button", 0 to 2.
Status ExecuteClick(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                    std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMouseDown(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteMouseUp(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDoubleClick(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchDown(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchUp(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteTouchMove(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Needs both "xoffset" and "yoffset"; "element" is optional.
Status ExecuteTouchScroll(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_LEGACY_INPUT_COMMANDS_H_
