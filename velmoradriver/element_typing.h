#ifndef VELMORADRIVER_ELEMENT_TYPING_H_
#define VELMORADRIVER_ELEMENT_TYPING_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class WebView;

// Sends keys to one element: a file input gets its files, a colour input
// (W3C) its value, and anything else the focus and the typed key events.
Status ExecuteTypeElement(Session* session, WebView* web_view, const std::string& element_id,
                          const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_ELEMENT_TYPING_H_
