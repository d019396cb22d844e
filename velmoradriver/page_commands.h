/*
 * Declares the handlers for commands on the page as a whole. They read their arguments from
 * params, put an answer, if there is one, into value, and report failure through the returned
 * Status. The storage handlers take one more argument in front, the storage's name, which has to
 * be bound before they fit a WindowCommand as the others do.
 */
#ifndef VELMORADRIVER_PAGE_COMMANDS_H_
#define VELMORADRIVER_PAGE_COMMANDS_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Named through pointers alone here, so their headers need not be included.
class Session;
class Timeout;
class WebView;

// Commands against the page as a whole: DevTools commands sent on, the active
// element, typing into it, and the web storages. The storage handlers take
// the storage's name, "localStorage" or "sessionStorage".
Status ExecuteSendCommand(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Reads "method", "params" and "id"; the id must be a negative integer.
Status ExecuteSendCommandFromWebSocket(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                       std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Reads "cmd" and "params" like ExecuteSendCommand, but also fills value with the result.
Status ExecuteSendCommandAndGetResult(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
Status ExecuteGetActiveElement(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Modifier keys left pressed stay so for the session's next typing command.
Status ExecuteType(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                   std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Reads "key"; the answer is null when nothing is stored under it.
Status ExecuteGetStorageItem(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
Status ExecuteGetStorageKeys(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
// Needs both "key" and "value" as strings; numbers are refused, not converted.
Status ExecuteSetStorageItem(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);
Status ExecuteRemoveStorageItem(const std::string& storage, Session* session, WebView* web_view,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                                Timeout* timeout);
// As with the keys and the size, nothing is read from params.
Status ExecuteClearStorage(const std::string& storage, Session* session, WebView* web_view,
                           const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                           Timeout* timeout);
Status ExecuteGetStorageSize(const std::string& storage, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);

#endif  // VELMORADRIVER_PAGE_COMMANDS_H_
