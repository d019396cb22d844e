/*
 * Carries out the new-session command. The request is first parsed into the session and a
 * Capabilities object, then logs and listeners are made, the browser is launched, its first tab
 * becomes the current window, and the capabilities to return are built from the session and the
 * running browser. A small script run in that window decides at the end whether the session is
 * usable. The steps share the Session, and later ones read fields that earlier ones set, so their
 * order matters. ExecuteInitSession wraps the sequence and shuts the browser down if a step fails.
 */
#include "velmoradriver/init_session.h"

#include <memory>
#include <utility>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/location.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_util.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/capability_negotiation.h"
#include "velmoradriver/create_logs.h"
#include "velmoradriver/halvex/browser.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/halvex_desktop_impl.h"
#include "velmoradriver/halvex/web_view.h"
#include "velmoradriver/halvex_launcher.h"
#include "velmoradriver/init_session_params.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/parameter_readers.h"
#include "velmoradriver/session.h"
#include "velmoradriver/session_commands.h"
#include "velmoradriver/version.h"
#include "velmoradriver/w3c_setting.h"

namespace {

constexpr char kBrowserShortName[] = "velmora";
// Holds no dot, so in a path such as this key plus ".debuggerAddress" it stays one level of the
// dictionary.
constexpr char kVendorOptionsKey[] = "tesk:halvexOptions";
// Returns a constant that ProbeFirstWindow compares with, so the two must change together.
constexpr char kProbeFunction[] = "function(s) { return 1; }";

void SetTimeoutMilliseconds(ostrel::DictionaryValue* caps, const char* path, ostrel::TimeDelta timeout) {
  SetSafeInt(caps, path, timeout.InMilliseconds());
}

// A name that contains "Windows" is cut down to that word, and W3C sessions get lower case:
// "Windows NT 10.0" becomes "windows" there and "Windows" otherwise.
std::string ReturnedPlatformName(Browser* browser, bool w3c) {
  std::string name = browser->GetOperatingSystemName();
  if (name.find("Windows") != std::string::npos) name = "Windows";
  return w3c ? ostrel::ToLowerASCII(name) : name;
}

std::unique_ptr<ostrel::DictionaryValue> BuildReturnedCapabilities(const Session& session,
                                                                   const ostrel::DictionaryValue& chosen,
                                                                   const Capabilities& capabilities) {
  Browser* browser = session.browser.get();
  const BrowserInfo& info = browser->GetBrowserInfo();
  const bool android = capabilities.IsAndroid();
  auto caps = std::make_unique<ostrel::DictionaryValue>();
  caps->SetString("browserName", kBrowserShortName);
  caps->SetString(session.w3c ? "browserVersion" : "version", info.browser_version);
  caps->SetString(session.w3c ? "platformName" : "platform", ReturnedPlatformName(browser, session.w3c));
  caps->SetString("pageLoadStrategy", browser->GetPageLoadStrategy());
  caps->SetBoolean("acceptInsecureCerts", capabilities.accept_insecure_certs);
  const ostrel::Value* proxy = nullptr;
  // The proxy is echoed as the client sent it. A missing or null one is returned as an empty
  // dictionary, so the key is present either way.
  if (chosen.GetWithoutPathExpansion("proxy", &proxy) && !proxy->is_none()) {
    caps->SetWithoutPathExpansion("proxy", proxy->Clone());
  } else {
    caps->SetWithoutPathExpansion("proxy", std::make_unique<ostrel::DictionaryValue>());
  }
  caps->SetBoolean("setWindowRect", !android && !capabilities.IsRemoteBrowser());
  // The maximum stands for no limit and is returned as null, since it has no sensible number of
  // milliseconds.
  if (session.script_timeout.is_max()) {
    caps->Set("timeouts.script", std::make_unique<ostrel::Value>());
  } else {
    SetTimeoutMilliseconds(caps.get(), "timeouts.script", session.script_timeout);
  }
  SetTimeoutMilliseconds(caps.get(), "timeouts.pageLoad", session.page_load_timeout);
  SetTimeoutMilliseconds(caps.get(), "timeouts.implicit", session.implicit_wait);
  caps->SetBoolean("strictFileInteractability", session.strict_file_interactability);
  caps->SetString(session.w3c ? "unhandledPromptBehavior" : "unexpectedAlertBehaviour",
                  session.unhandled_prompt_behavior);
  for (const char* key :
       {"webauthn:virtualAuthenticators", "webauthn:extension:largeBlob", "webauthn:extension:credBlob"}) {
    caps->SetBoolean(key, !android);
  }
  // The lower-cased name is a temporary, but it lives until the whole statement ends, so the
  // pointer from c_str() stays valid during the call.
  caps->SetString(
      ostrel::StringPrintf("%s.%sVersion", kBrowserShortName, ostrel::ToLowerASCII(kVelmoraDriverName).c_str()),
      kVelmoraDriverVersion);
  caps->SetString(ostrel::StringPrintf("%s.debuggerAddress", kVendorOptionsKey), info.endpoint.Address().ToString());

  // Remote browsers fail GetAsDesktop, so their reply lacks these two keys.
  DesktopBrowser* desktop = nullptr;
  if (browser->GetAsDesktop(&desktop).IsOk()) {
    caps->SetString(ostrel::StringPrintf("%s.userDataDir", kBrowserShortName),
                    desktop->GetCommandLine().GetSwitchValueASCII("user-data-dir"));
    caps->SetBoolean("networkConnectionEnabled", desktop->IsNetworkConnectionEnabled());
  }
  if (!session.w3c) {
    for (const char* key : {"javascriptEnabled", "takesScreenshot", "takesHeapSnapshot", "handlesAlerts",
                            "locationContextEnabled", "cssSelectorsEnabled", "webStorageEnabled", "nativeEvents"}) {
      caps->SetBoolean(key, true);
    }
    for (const char* key : {"databaseEnabled", "applicationCacheEnabled", "browserConnectionEnabled", "rotatable"})
      caps->SetBoolean(key, false);
    caps->SetBoolean("mobileEmulationEnabled", browser->IsMobileEmulationEnabled());
    caps->SetBoolean("acceptSslCerts", capabilities.accept_insecure_certs);
    caps->SetBoolean("hasTouchScreen", browser->HasTouchScreen());
  }
  if (session.web_socket_requested) caps->SetString("webSocketUrl", "ws://" + session.host + "/session/" + session.id);
  return caps;
}

// The first window must be reachable and run a script.
Status ProbeFirstWindow(Session* session) {
  // A step runs only if the one before it succeeded, and whichever fails first is wrapped in
  // kSessionNotCreated.
  WebView* web_view = nullptr;
  Status status = session->GetTargetWindow(&web_view);
  if (status.IsOk()) status = web_view->ConnectIfNecessary();
  std::unique_ptr<ostrel::Value> result;
  if (status.IsOk())
    status = web_view->CallFunction(session->GetCurrentFrameId(), kProbeFunction, ostrel::ListValue(), &result);
  if (status.IsError()) return Status(kSessionNotCreated, status);
  // A missing result or one that is not an integer is refused just like a wrong number.
  if (!result || result->GetIfInt() != 1) return Status(kSessionNotCreated, "unexpected response from browser");
  return Status(kOk);
}

Status InitSessionHelper(const InitSessionParams& bound_params, Session* session, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value) {
  const ostrel::DictionaryValue* chosen = nullptr;
  // In W3C mode `chosen` points at this local, otherwise into `params`. It must therefore live
  // until BuildReturnedCapabilities has read the proxy from it.
  ostrel::DictionaryValue merged;
  Capabilities capabilities;
  Status status = SetUpSessionFromRequest(session, params, &chosen, &merged, &capabilities);
  if (status.IsError()) return status;

  std::vector<std::unique_ptr<DevToolsEventListener>> devtools_event_listeners;
  status = CreateLogs(capabilities, session, &session->logs, &devtools_event_listeners, &session->command_listeners);
  if (status.IsError()) return status;

  // The browser goes straight into the session, so that ExecuteInitSession can quit it when a
  // later step fails. The listeners are moved away and must not be used after this.
  status = LaunchBrowser(bound_params.url_loader_factory, bound_params.socket_factory, bound_params.device_manager,
                         capabilities, std::move(devtools_event_listeners), &session->browser, session->w3c);
  if (status.IsError()) return status;
  // Done right after the launch, before any further step can return an error. Browsers that are
  // not desktop ones are skipped.
  DesktopBrowser* desktop = nullptr;
  if (session->browser->GetAsDesktop(&desktop).IsOk())
    session->browser_stop->Arm(desktop->GetProcessId(), capabilities.detach);

  if (capabilities.accept_insecure_certs) {
    status = session->browser->SetAcceptInsecureCerts();
    if (status.IsError()) return status;
  }
  // Sets current_window, which ApplyHeadlessDownloadDirectory looks up below.
  status = session->browser->GetWebViewIdForFirstTab(&session->current_window, session->w3c);
  if (status.IsError()) return status;
  session->detach = capabilities.detach;
  session->returned_capabilities = BuildReturnedCapabilities(*session, *chosen, capabilities);
  status = ApplyHeadlessDownloadDirectory(session, capabilities);
  if (status.IsError()) return status;

  // W3C clients get the capabilities nested beside the session id, others get the bare dictionary.
  // Both are copies, so the session keeps its own.
  if (session->w3c) {
    auto reply = std::make_unique<ostrel::DictionaryValue>();
    reply->SetWithoutPathExpansion("capabilities", session->returned_capabilities->Clone());
    reply->SetString("sessionId", session->id);
    *value = std::move(reply);
  } else {
    *value = session->returned_capabilities->Clone();
  }
  // The reply is already filled in when the probe fails, so a caller has to go by the status and
  // not by `value`.
  return ProbeFirstWindow(session);
}

}  // namespace

Status SetUpSessionFromRequest(Session* session, const ostrel::DictionaryValue& params,
                               const ostrel::DictionaryValue** chosen, ostrel::DictionaryValue* merged_storage,
                               Capabilities* capabilities) {
  // Starts at kAll because the level the client wants is known only after parsing. It is set at
  // the end, to kWarning if logging_prefs has no "driver" entry.
  session->driver_log = std::make_unique<SessionLog>("driver", LogLevel::kAll);
  session->w3c = GetW3CSetting(params);
  // On success `*chosen` points into `merged_storage` or into `params` and owns nothing, so the
  // caller must keep both alive while using it.
  if (session->w3c) {
    Status status = NegotiateW3CCapabilities(params, merged_storage);
    if (status.IsError()) return status;
    *chosen = merged_storage;
  } else {
    const ostrel::Value* desired = nullptr;
    if (!params.GetWithoutPathExpansion("desiredCapabilities", &desired) || !desired->is_dict())
      return Status(kSessionNotCreated, "Missing or invalid capabilities");
    *chosen = &desired->GetDict();
  }
  Status status = capabilities->Parse(**chosen, session->w3c);
  if (status.IsError()) return status;

  session->unhandled_prompt_behavior = capabilities->unhandled_prompt_behavior;
  // An empty setting means the client gave none, and the default depends on the protocol.
  if (session->unhandled_prompt_behavior.empty())
    session->unhandled_prompt_behavior = session->w3c ? "dismiss and notify" : "ignore";
  session->implicit_wait = capabilities->implicit_wait_timeout;
  session->page_load_timeout = capabilities->page_load_timeout;
  session->script_timeout = capabilities->script_timeout;
  session->strict_file_interactability = capabilities->strict_file_interactability;
  session->web_socket_requested = capabilities->web_socket_url;
  const auto driver_level = capabilities->logging_prefs.find("driver");
  session->driver_log->set_min_level(driver_level == capabilities->logging_prefs.end() ? LogLevel::kWarning
                                                                                       : driver_level->second);
  return Status(kOk);
}

Status ApplyHeadlessDownloadDirectory(Session* session, const Capabilities& capabilities) {
  if (!session->browser->GetBrowserInfo().is_headless) return Status(kOk);
  std::string directory = ".";
  if (capabilities.prefs) {
    // The preference may be nested or written as one key with a dot: {"download":
    // {"default_directory": "/a"}} and {"download.default_directory": "/a"} both give "/a". The
    // nested form wins if both are there, and with neither the directory is ".".
    if (!capabilities.prefs->GetString("download.default_directory", &directory) &&
        !capabilities.prefs->GetStringWithoutPathExpansion("download.default_directory", &directory)) {
      directory = ".";
    }
  }
  session->headless_download_directory = directory;
  WebView* web_view = nullptr;
  Status status = session->browser->GetWebViewById(session->current_window, &web_view);
  if (status.IsError()) return status;
  return web_view->OverrideDownloadDirectoryIfNeeded(directory);
}

void RegisterSessionForWebSocket(SessionConnectionMap* session_connection_map, const std::string& session_id) {
  // emplace does not replace an existing entry, so registering an id twice keeps the first value.
  session_connection_map->emplace(session_id, -1);
}

Status ExecuteInitSession(const InitSessionParams& bound_params, Session* session,
                          const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  Status status = InitSessionHelper(bound_params, session, params, value);
  if (status.IsError()) {
    // The result of Quit is dropped so that the caller sees the error that stopped the set-up. The
    // browser may be null, as when parsing failed before the launch.
    session->quit = true;
    if (session->browser) session->browser->Quit();
    return status;
  }
  if (session->web_socket_requested) {
    // Posted to the command task runner instead of touching the map here. The closure copies the
    // id and the map pointer, so it does not need the session later, but the map must still exist
    // when it runs.
    bound_params.cmd_task_runner->PostTask(
        ostrel::Location{"ExecuteInitSession", __FILE__, __LINE__},
        ostrel::OnceClosure(
            [map = bound_params.session_connection_map, id = session->id] { RegisterSessionForWebSocket(map, id); }));
  }
  return status;
}
