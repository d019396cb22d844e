// The four find commands: from the document of the current frame, or below
// the element the command names.

#include "velmoradriver/find_element_commands.h"

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/element_util.h"

// Each command forwards to FindElementsByLocator and returns its status unchanged, so the locator
// in `params`, the polling and the filling of `value` are all handled there. Two arguments tell
// the commands apart: `only_one` chooses between a single element and a list, and
// `root_element_id` is null for a search from the document. The Timeout that the window commands
// receive is not used.
Status ExecuteFindElement(int interval_ms, Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  return FindElementsByLocator(interval_ms, /*only_one=*/true, /*root_element_id=*/nullptr, session, web_view, params,
                               value);
}

Status ExecuteFindElements(int interval_ms, Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* /*timeout*/) {
  return FindElementsByLocator(interval_ms, /*only_one=*/false, /*root_element_id=*/nullptr, session, web_view, params,
                               value);
}

// The root travels as a pointer to the caller's string, so `element_id` has to outlive the call.
// Passing null here would widen the search to the whole document.
Status ExecuteFindChildElement(int interval_ms, Session* session, WebView* web_view, const std::string& element_id,
                               const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  return FindElementsByLocator(interval_ms, /*only_one=*/true, &element_id, session, web_view, params, value);
}

Status ExecuteFindChildElements(int interval_ms, Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  return FindElementsByLocator(interval_ms, /*only_one=*/false, &element_id, session, web_view, params, value);
}
