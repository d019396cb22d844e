/*
 * Declares the command that asks the web view for a heap snapshot; session, params and timeout go
 * unread, and the web view's status is returned unchanged.
 */
#ifndef VELMORADRIVER_HEAP_SNAPSHOT_COMMAND_H_
#define VELMORADRIVER_HEAP_SNAPSHOT_COMMAND_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Take a snapshot of the page's JavaScript heap.
Status ExecuteHeapSnapshot(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                           std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_HEAP_SNAPSHOT_COMMAND_H_
