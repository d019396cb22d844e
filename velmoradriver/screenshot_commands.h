#ifndef VELMORADRIVER_SCREENSHOT_COMMANDS_H_
#define VELMORADRIVER_SCREENSHOT_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Capture the viewport or the whole page as PNG, or print the page as PDF.
Status ExecuteScreenshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteFullPageScreenshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                 std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecutePrint(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                    std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_SCREENSHOT_COMMANDS_H_
