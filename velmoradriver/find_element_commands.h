/*
 * Declares the find commands in two shapes: window searches take a Timeout, while child searches
 * take the id of the element to search below. Success or failure comes back as the Status, and
 * what was found comes back through `value`.
 */
#ifndef VELMORADRIVER_FIND_ELEMENT_COMMANDS_H_
#define VELMORADRIVER_FIND_ELEMENT_COMMANDS_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Forward declarations are enough because the signatures use these types only through pointers.
class Session;
class Timeout;
class WebView;

// Search the current frame, or below one element, for elements, polling every
// `interval_ms` until the implicit wait ends.
Status ExecuteFindElement(int interval_ms, Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFindElements(int interval_ms, Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// `element_id` is the bare id, such as `root`; the page script receives it wrapped as
// `{"ELEMENT":"root"}`.
Status ExecuteFindChildElement(int interval_ms, Session* session, WebView* web_view, const std::string& element_id,
                               const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteFindChildElements(int interval_ms, Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_FIND_ELEMENT_COMMANDS_H_
