/*
 * Declares the handlers for commands that act on one element, sharing one signature so that each
 * can be held in an ElementCommand and run with an element id that was already read from the
 * parameters.
 */
#ifndef VELMORADRIVER_ELEMENT_CLICK_COMMANDS_H_
#define VELMORADRIVER_ELEMENT_CLICK_COMMANDS_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class WebView;

// Element commands that click, tap, flick or clear one element.
Status ExecuteClickElement(Session* session, WebView* web_view, const std::string& element_id,
                           const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteTap(Session* session, WebView* web_view, const std::string& element_id,
                  const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Needs a browser with a touch screen; otherwise the tests expect kUnknownCommand, whatever the
// element id is.
Status ExecuteTouchDoubleTap(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteTouchLongPress(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Reads the integers "xoffset", "yoffset" and "speed" from params; speed must be positive, and bad
// values are refused before any touch is sent.
Status ExecuteTouchFlick(Session* session, WebView* web_view, const std::string& element_id,
                         const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteClearElement(Session* session, WebView* web_view, const std::string& element_id,
                           const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_ELEMENT_CLICK_COMMANDS_H_
