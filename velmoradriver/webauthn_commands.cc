/*
 * Carries client requests about virtual authenticators over to the WebAuthn domain of DevTools.
 * ExecuteWebAuthnCommand readies the target window, enables the domain and then runs the given
 * command; the other Execute functions have the signature it calls. They copy client members to
 * their DevTools places by mapping tables, adjust values that differ, such as protocol names and
 * binary encodings, send the command and, where needed, unpack the answer. Translation fills a
 * fresh dictionary, so the client's parameters stay unmodified.
 */
#include "velmoradriver/webauthn_commands.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/base64url.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/session.h"

namespace {

// Where a client key goes in the DevTools parameters: a dotted path nests.
struct ParamMapping {
  // "credential.rpId" stores the value as "rpId" inside a "credential" dictionary.
  const char* devtools_path;
  // Looked up at the top level of the client's parameters, which are flat where the DevTools ones
  // are nested.
  const char* client_key;
};
using ParamMappings = std::initializer_list<ParamMapping>;

// "extensions" is absent because SetExtensionFlags turns that list into separate booleans.
// "protocol" is copied as the client wrote it, and MapProtocol rewrites it afterwards.
constexpr ParamMappings kAddVirtualAuthenticatorMappings = {
    {"options.protocol", "protocol"},
    {"options.transport", "transport"},
    {"options.hasResidentKey", "hasResidentKey"},
    {"options.hasUserVerification", "hasUserVerification"},
    {"options.automaticPresenceSimulation", "isUserConsenting"},
    {"options.isUserVerified", "isUserVerified"},
};
constexpr ParamMappings kAuthenticatorIdMappings = {{"authenticatorId", "authenticatorId"}};
// All but the authenticator's id is gathered under "credential", the dictionary that
// ExecuteAddCredential fetches again to convert its binary members.
constexpr ParamMappings kAddCredentialMappings = {
    {"authenticatorId", "authenticatorId"},
    {"credential.credentialId", "credentialId"},
    {"credential.isResidentCredential", "isResidentCredential"},
    {"credential.rpId", "rpId"},
    {"credential.privateKey", "privateKey"},
    {"credential.userHandle", "userHandle"},
    {"credential.signCount", "signCount"},
    {"credential.largeBlob", "largeBlob"},
};
constexpr ParamMappings kRemoveCredentialMappings = {{"authenticatorId", "authenticatorId"},
                                                     {"credentialId", "credentialId"}};
constexpr ParamMappings kSetUserVerifiedMappings = {{"authenticatorId", "authenticatorId"},
                                                    {"isUserVerified", "isUserVerified"}};

// The binary members of a credential: base64url for clients, standard base64
// for DevTools.
constexpr std::initializer_list<const char*> kCredentialBinaryKeys = {"credentialId", "privateKey", "userHandle",
                                                                      "largeBlob"};

// For an answer that is missing, is no dictionary or lacks the member a command has to return.
Status UnexpectedDevToolsAnswer() { return Status(kUnknownError, "DevTools did not return the expected value"); }

// Keys that no mapping names are dropped; nothing is defaulted.
std::unique_ptr<ostrel::DictionaryValue> TranslateWebAuthnParams(ParamMappings mappings,
                                                                 const ostrel::DictionaryValue& params) {
  auto translated = std::make_unique<ostrel::DictionaryValue>();
  for (const ParamMapping& mapping : mappings) {
    // An absent member is left out of the result, not sent as null. Values are cloned because
    // params belongs to the caller.
    if (const ostrel::Value* value = params.FindKey(mapping.client_key))
      translated->Set(mapping.devtools_path, value->Clone());
  }
  return translated;
}

// Rewrites the named members in place. An absent key is skipped, but one that is present must be a
// decodable string. On an error earlier keys are already converted, so callers return without
// sending the dictionary.
Status ConvertBase64UrlToBase64(ostrel::DictionaryValue* dict, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    ostrel::Value* value = dict->FindKey(key);
    if (!value) continue;
    std::string decoded;
    const std::string* text = value->GetIfString();
    // Going through the raw bytes changes both alphabet and padding: "-_8" decodes to the bytes fb
    // ff, which encode as "+/8=". Input padding is optional.
    if (!text || !ostrel::Base64UrlDecode(*text, ostrel::Base64UrlDecodePolicy::IGNORE_PADDING, &decoded))
      return Status(kInvalidArgument, std::string(key) + " must be a base64url encoded string");
    *value = ostrel::Value(ostrel::Base64Encode(decoded));
  }
  return Status(kOk);
}

// A value DevTools sent that does not decode is answered as "".
void ConvertBase64ToBase64Url(ostrel::DictionaryValue* dict, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    ostrel::Value* value = dict->FindKey(key);
    std::string* text = value ? value->GetIfString() : nullptr;
    // A missing or non-string member is left alone; unlike the opposite direction, this one has no
    // way to report an error.
    if (!text) continue;
    std::string decoded;
    std::string encoded;
    // The way back: "+/8=" decodes to the bytes fb ff and reaches the client as "-_8".
    if (ostrel::Base64Decode(*text, &decoded))
      ostrel::Base64UrlEncode(decoded, ostrel::Base64UrlEncodePolicy::OMIT_PADDING, &encoded);
    *text = std::move(encoded);
  }
}

// Sets one boolean for each extension named. An extension that is not named gets no flag at all,
// not a false one, and a repeated name just sets its flag again.
Status SetExtensionFlags(const ostrel::DictionaryValue& params, ostrel::DictionaryValue* translated) {
  const ostrel::Value* extensions = params.FindKey("extensions");
  if (!extensions) return Status(kOk);
  const Status not_strings(kInvalidArgument, "extensions must be a list of strings");
  const ostrel::ListValue* list = extensions->GetIfList();
  if (!list) return not_strings;
  for (const ostrel::Value& item : *list) {
    const std::string* name = item.GetIfString();
    if (!name) return not_strings;
    if (*name == "largeBlob") {
      translated->SetBoolean("options.hasLargeBlob", true);
    } else if (*name == "credBlob") {
      translated->SetBoolean("options.hasCredBlob", true);
    } else {
      // A well-formed but unknown name has a different code from a list of the wrong type. Flags
      // set before it remain in translated, which the caller drops on an error.
      return Status(kUnsupportedOperation, *name + " is not a recognized extension");
    }
  }
  return Status(kOk);
}

// The client's protocol names to DevTools' protocol and CTAP2 version.
Status MapProtocol(ostrel::DictionaryValue* translated) {
  // Reads the translated copy, so it must run after TranslateWebAuthnParams. A protocol that is
  // missing or no string is passed on unchanged.
  ostrel::Value* protocol = translated->FindPath("options.protocol");
  // Points into the value at protocol, so it must not be read again once a branch has assigned a
  // new value there.
  const std::string* name = protocol ? protocol->GetIfString() : nullptr;
  if (!name) return Status(kOk);
  // "ctap1/u2f" becomes "u2f" with no version, "ctap2" keeps its name and gains the version
  // "ctap2_0", and "ctap2_1" is split into the protocol "ctap2" and the version "ctap2_1".
  if (*name == "ctap1/u2f") {
    *protocol = ostrel::Value("u2f");
  } else if (*name == "ctap2") {
    translated->SetString("options.ctap2Version", "ctap2_0");
  } else if (*name == "ctap2_1") {
    *protocol = ostrel::Value("ctap2");
    translated->SetString("options.ctap2Version", "ctap2_1");
  } else {
    return Status(kUnsupportedOperation, *name + " is not a recognized protocol version");
  }
  return Status(kOk);
}

// Serves the commands whose parameters need no change beyond the mapping. Those with binary
// members or derived flags translate first and edit the dictionary before sending it.
Status SendTranslated(WebView* web_view, const char* method, ParamMappings mappings,
                      const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  return web_view->SendCommandAndGetResult(method, *TranslateWebAuthnParams(mappings, params), value);
}

}  // namespace

Status ExecuteWebAuthnCommand(const WebAuthnCommand& command, Session* session, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value) {
  WebView* web_view = nullptr;
  Status status = session->GetTargetWindow(&web_view);
  if (status.IsError()) return status;
  status = web_view->ConnectIfNecessary();
  if (status.IsError()) return status;
  // Sent ahead of each command instead of being remembered in the session, so the domain is
  // enabled on the current window whichever window was the target before.
  status = web_view->SendCommand("WebAuthn.enable", ostrel::DictionaryValue());
  if (status.IsError()) return status;
  return command.Run(web_view, params, value);
}

Status ExecuteAddVirtualAuthenticator(WebView* web_view, const ostrel::DictionaryValue& params,
                                      std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::DictionaryValue> translated =
      TranslateWebAuthnParams(kAddVirtualAuthenticatorMappings, params);
  // Both adjustments come before the send, so a refused extension or protocol creates no
  // authenticator.
  Status status = SetExtensionFlags(params, translated.get());
  if (status.IsError()) return status;
  status = MapProtocol(translated.get());
  if (status.IsError()) return status;

  std::unique_ptr<ostrel::Value> result;
  status = web_view->SendCommandAndGetResult("WebAuthn.addVirtualAuthenticator", *translated, &result);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> authenticator_id;
  ostrel::DictionaryValue* answer = result ? result->GetIfDict() : nullptr;
  // The id is taken out of the answer, so the client gets the bare value: {"authenticatorId": "x"}
  // is returned as "x". On a failure value is left unwritten.
  if (!answer || !answer->RemoveKey("authenticatorId", &authenticator_id)) return UnexpectedDevToolsAnswer();
  *value = std::move(authenticator_id);
  return Status(kOk);
}

Status ExecuteRemoveVirtualAuthenticator(WebView* web_view, const ostrel::DictionaryValue& params,
                                         std::unique_ptr<ostrel::Value>* value) {
  return SendTranslated(web_view, "WebAuthn.removeVirtualAuthenticator", kAuthenticatorIdMappings, params, value);
}

// A request without any credential member goes on without one, and DevTools
// refuses it.
Status ExecuteAddCredential(WebView* web_view, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::DictionaryValue> translated = TranslateWebAuthnParams(kAddCredentialMappings, params);
  ostrel::DictionaryValue* credential = nullptr;
  // credential points into translated, which keeps ownership, so the conversion changes the very
  // dictionary that is sent below.
  if (translated->GetDictionary("credential", &credential)) {
    Status status = ConvertBase64UrlToBase64(credential, kCredentialBinaryKeys);
    if (status.IsError()) return status;
  }
  return web_view->SendCommandAndGetResult("WebAuthn.addCredential", *translated, value);
}

Status ExecuteGetCredentials(WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::Value> result;
  // Received in a local, since the list must be taken out of the answer and its members converted
  // before value is set.
  Status status = SendTranslated(web_view, "WebAuthn.getCredentials", kAuthenticatorIdMappings, params, &result);
  if (status.IsError()) return status;
  std::unique_ptr<ostrel::Value> credentials;
  ostrel::DictionaryValue* answer = result ? result->GetIfDict() : nullptr;
  if (!answer || !answer->RemoveKey("credentials", &credentials)) return UnexpectedDevToolsAnswer();
  // Credentials that are no list, and entries that are no dictionary, are passed on unconverted.
  if (ostrel::ListValue* list = credentials->GetIfList()) {
    for (ostrel::Value& credential : *list) {
      if (ostrel::DictionaryValue* dict = credential.GetIfDict()) ConvertBase64ToBase64Url(dict, kCredentialBinaryKeys);
    }
  }
  *value = std::move(credentials);
  return Status(kOk);
}

Status ExecuteRemoveCredential(WebView* web_view, const ostrel::DictionaryValue& params,
                               std::unique_ptr<ostrel::Value>* value) {
  std::unique_ptr<ostrel::DictionaryValue> translated = TranslateWebAuthnParams(kRemoveCredentialMappings, params);
  // "credentialId" sits at the top level for this command, not under "credential", so the
  // conversion runs on the whole dictionary with that one key.
  Status status = ConvertBase64UrlToBase64(translated.get(), {"credentialId"});
  if (status.IsError()) return status;
  return web_view->SendCommandAndGetResult("WebAuthn.removeCredential", *translated, value);
}

Status ExecuteRemoveAllCredentials(WebView* web_view, const ostrel::DictionaryValue& params,
                                   std::unique_ptr<ostrel::Value>* value) {
  // Only the authenticator's id is sent; the command empties that authenticator but does not
  // remove it.
  return SendTranslated(web_view, "WebAuthn.clearCredentials", kAuthenticatorIdMappings, params, value);
}

Status ExecuteSetUserVerified(WebView* web_view, const ostrel::DictionaryValue& params,
                              std::unique_ptr<ostrel::Value>* value) {
  // "isUserVerified" is sent at the top level here, not under "options" as when the authenticator
  // is added, and its type is not checked first.
  return SendTranslated(web_view, "WebAuthn.setUserVerified", kSetUserVerifiedMappings, params, value);
}
