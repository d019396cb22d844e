/*
 * Declares the commands that move a session between frames. Their outcome is the returned Status
 * and the session's changed frame; `value` is left untouched.
 */
#ifndef VELMORADRIVER_FRAME_COMMANDS_H_
#define VELMORADRIVER_FRAME_COMMANDS_H_

#include <memory>

#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class Timeout;
class WebView;

// Switch the frame that later commands address.
Status ExecuteSwitchToFrame(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value, Timeout* timeout);
// Takes no input from `params`; at the top-level document it succeeds and stays there.
Status ExecuteSwitchToParentFrame(Session* session, WebView* web_view, const ostrel::DictionaryValue& params,
                                  std::unique_ptr<ostrel::Value>* value, Timeout* timeout);

#endif  // VELMORADRIVER_FRAME_COMMANDS_H_
