/*
 * Declares handlers that turn virtual-authenticator commands into DevTools WebAuthn commands, and
 * the wrapper that runs one of them. The handlers share one signature, so each can be bound as a
 * WebAuthnCommand and given to ExecuteWebAuthnCommand, which finds the session's current web view
 * and enables the domain first. A handler called directly gets no such setup.
 */
#ifndef VELMORADRIVER_WEBAUTHN_COMMANDS_H_
#define VELMORADRIVER_WEBAUTHN_COMMANDS_H_

#include <memory>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

class Session;
class WebView;

// A command against the virtual authenticators of the current web view.
using WebAuthnCommand = ostrel::RepeatingCallback<Status(WebView* web_view, const ostrel::DictionaryValue& params,
                                                         std::unique_ptr<ostrel::Value>* value)>;

// Enables the WebAuthn domain on the current web view, then runs `command`.
Status ExecuteWebAuthnCommand(const WebAuthnCommand& command, Session* session, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value);

// Answers the new authenticator's id as a plain string. An unknown protocol or extension fails
// before a command is sent.
Status ExecuteAddVirtualAuthenticator(WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value);
Status ExecuteRemoveVirtualAuthenticator(WebView* web_view, const ostrel::DictionaryValue& params,
                                         std::unique_ptr<ostrel::Value>* value);
// Binary members come in as base64url and go out as padded standard base64.
Status ExecuteAddCredential(WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value);
// Converts the other way: binary members are answered as unpadded base64url.
Status ExecuteGetCredentials(WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value);
Status ExecuteRemoveCredential(WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value);
Status ExecuteRemoveAllCredentials(WebView* web_view, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value);
Status ExecuteSetUserVerified(WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_WEBAUTHN_COMMANDS_H_
