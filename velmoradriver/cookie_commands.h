/*
 * Declares five window commands with one shared signature, so that callers can hold and run them
 * alike. The two getters place their result in `value`; the other three leave it untouched and
 * answer through the returned Status alone.
 */
#ifndef VELMORADRIVER_COOKIE_COMMANDS_H_
#define VELMORADRIVER_COOKIE_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Read and change the cookies of the current page's URL.
Status ExecuteGetCookies(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetNamedCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Expects the new cookie as a dictionary under "cookie" in `params`.
Status ExecuteAddCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                        std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Removes each visible cookie with the given "name"; finding none is still a success.
Status ExecuteDeleteCookie(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteDeleteAllCookies(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_COOKIE_COMMANDS_H_
