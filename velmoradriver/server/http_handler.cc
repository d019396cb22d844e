/*
 * Maps HTTP requests to driver commands and the commands' results to HTTP responses. The
 * constructor builds an ordered table of method, path pattern and command; Handle trims the path,
 * HandleCommand picks the first fitting row, gathers parameters from path and body, and runs the
 * command with a callback that leads to PrepareResponse, which chooses the reply's dialect.
 * WebSocket upgrades go through OnWebSocketRequest and OnClose instead, which keep two maps in
 * step. For the exit, shutting_down_ stops new sessions before the shutdown command runs, and
 * received_shutdown_ drops requests once it has returned.
 */
#include "velmoradriver/server/http_handler.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ostrel/base/bind.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/sys_info.h"
#include "ostrel/net/http/transitional_url_loader_factory_owner.h"
#include "ostrel/net/server/http_server.h"
#include "ostrel/url/url_unescape.h"
#include "velmoradriver/alert_commands.h"
#include "velmoradriver/cast_commands.h"
#include "velmoradriver/cookie_commands.h"
#include "velmoradriver/element_click_commands.h"
#include "velmoradriver/element_commands.h"
#include "velmoradriver/element_typing.h"
#include "velmoradriver/emulation_commands.h"
#include "velmoradriver/find_element_commands.h"
#include "velmoradriver/frame_commands.h"
#include "velmoradriver/halvex/adb_impl.h"
#include "velmoradriver/halvex/device_manager.h"
#include "velmoradriver/heap_snapshot_command.h"
#include "velmoradriver/init_session_params.h"
#include "velmoradriver/legacy_input_commands.h"
#include "velmoradriver/navigation_commands.h"
#include "velmoradriver/net/driver_url_request_context_getter.h"
#include "velmoradriver/page_commands.h"
#include "velmoradriver/perform_actions.h"
#include "velmoradriver/permission_commands.h"
#include "velmoradriver/screenshot_commands.h"
#include "velmoradriver/script_commands.h"
#include "velmoradriver/server/command_thread_url_loader_factory.h"
#include "velmoradriver/server/http_server.h"
#include "velmoradriver/server/websocket_upgrade_decision.h"
#include "velmoradriver/session_commands.h"
#include "velmoradriver/vendor_prefix.h"
#include "velmoradriver/version.h"
#include "velmoradriver/webauthn_commands.h"
#include "velmoradriver/window_commands.h"
#include "velmoradriver/window_rect_commands.h"

namespace {

// Patterns have no leading slash, because Handle removes url_base_ before matching: with a base of
// "/", a request for "/session" is looked up as "session". HandleCommand also compares a row's
// pattern with this constant to tell the creation of a session from other POST commands.
constexpr char kNewSessionPathPattern[] = "session";
constexpr char kShutdownPath[] = "shutdown";
constexpr char kJsonContentType[] = "application/json; charset=utf-8";
constexpr char kMissingCommandParameters[] = "missing command parameters";

constexpr int kFindElementIntervalMs = 50;
constexpr char kLocalStorage[] = "localStorage";
constexpr char kSessionStorage[] = "sessionStorage";

// How long the exit waits for the session threads, before and after it has
// ended the browsers of those still busy.
constexpr ostrel::TimeDelta kSessionThreadsExitWait = ostrel::TimeDelta::FromSeconds(3);

// Values for the w3c_standard argument of the wrappers. A row marked kLegacyOnly is refused in a
// W3C session: the test posts to "keys" there and gets a 404 with "unknown command".
constexpr bool kW3CStandard = true;
constexpr bool kLegacyOnly = false;
// Deleting a session that does not exist succeeds.
constexpr bool kAnswerOkWithoutSession = true;

using ostrel::BindRepeating;

// What every row that runs on a session's thread is made with.
struct SessionRowContext {
  // The context is a pointer and two references, made for one call of BuildCommandTable. A wrapper
  // must therefore copy out what its command needs later, as ReplacementOr does; the thread map is
  // a member of the handler.
  SessionThreadMap* threads;
  const InitSessionParams& init_params;
  const SessionCommandReplacements& replacements;
};

// The replacement of the command `name`, when it has one.
SessionCommand ReplacementOr(const SessionRowContext& context, const char* name, const SessionCommand& command) {
  // Replacements go by the command's name, not its path, so one entry takes effect in every row
  // wrapped under that name: an entry for "GetWindow" covers both "window" and the legacy
  // "window_handle".
  const auto replacement = context.replacements.find(name);
  if (replacement == context.replacements.end()) return command;
  // The lambda holds copies of the replacement and of init_params, since the row runs long after
  // the context is gone. It adapts the call too: a replacement takes init_params first, which a
  // plain SessionCommand does not.
  return [replacement = replacement->second, init_params = context.init_params](
             Session* session, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
    return replacement.Run(init_params, session, params, value);
  };
}

// Turns a function that works on a Session into a table command. The bound arguments come first,
// and HandleCommand later supplies the rest: the parameters, the session id and the callback for
// the reply. If the name has a replacement, it is the replacement that gets bound.
Command WrapSessionCommand(const SessionRowContext& context, const char* name, const SessionCommand& command,
                           bool w3c_standard, bool ok_without_session = false) {
  return BindRepeating(&ExecuteSessionCommand, context.threads, std::string(name),
                       ReplacementOr(context, name, command), w3c_standard, ok_without_session);
}

// A quit that a command of the session which does not end holds up only for
// a moment.
Command WrapQuitCommand(const SessionRowContext& context, const char* name, const SessionCommand& command,
                        bool spare_detached, bool ok_without_session) {
  // Differs from WrapSessionCommand by going through ExecuteSessionQuit with two more bound
  // arguments, the grace time for a busy session and spare_detached. The flag is fixed to
  // kW3CStandard, so a quit is not refused for its dialect.
  return BindRepeating(&ExecuteSessionQuit, kBusySessionGrace, spare_detached, context.threads, std::string(name),
                       ReplacementOr(context, name, command), kW3CStandard, ok_without_session);
}

SessionCommand WrapWindowCommand(const WindowCommand& command) { return BindRepeating(&ExecuteWindowCommand, command); }

SessionCommand WrapAlertCommand(const AlertCommand& command) { return BindRepeating(&ExecuteAlertCommand, command); }

SessionCommand WrapWebAuthnCommand(const WebAuthnCommand& command) {
  return BindRepeating(&ExecuteWebAuthnCommand, command);
}

// Stacks three layers, from the outside in: ExecuteSessionCommand, ExecuteWindowCommand,
// ExecuteElementCommand. For "GetElementText" a request passes through these before
// ExecuteGetElementText is called. The ":id" segment of such a row's path arrives in the
// parameters as "id"; rows like "touch/click" have no such segment, so only the body can name the
// element.
Command WrapElementCommand(const SessionRowContext& context, const char* name, const ElementCommand& command,
                           bool w3c_standard) {
  return WrapSessionCommand(context, name, WrapWindowCommand(BindRepeating(&ExecuteElementCommand, command)),
                            w3c_standard);
}

// A command path of the vendor's own, "%s" standing for its prefix.
std::string VendorPath(const char* pattern) { return ostrel::StringPrintf(pattern, kVendorPrefix); }

std::unique_ptr<ostrel::net::HttpServerResponseInfo> MakeTextResponse(int status_code, const std::string& body) {
  auto response = std::make_unique<ostrel::net::HttpServerResponseInfo>(status_code);
  response->SetBody(body, "text/plain");
  return response;
}

// Used for W3C replies and for the reply about an unknown session; legacy replies are sent with
// 200 or 501 and do not ask here. For example, kNoSuchElement gives 404, while kInvalidArgument
// gives 400.
int HttpStatusOf(StatusCode code) {
  switch (code) {
    case kOk:
      return 200;
    case kInvalidSessionId:
    case kNoSuchElement:
    case kNoSuchFrame:
    case kUnknownCommand:
    case kStaleElementReference:
    case kNoSuchWindow:
    case kNoSuchAlert:
    case kNoSuchCookie:
    case kTargetFrameDetached:
      return 404;
    case kElementNotVisible:
    case kInvalidElementState:
    case kInvalidSelectorLegacy:
    case kInvalidCookieDomain:
    case kInvalidSelector:
    case kElementNotInteractable:
    case kInvalidArgument:
    case kElementClickIntercepted:
    case kNoSuchExecutionContext:
      return 400;
    // Codes not listed above share 500, among them kSessionNotCreated and kUnexpectedAlertOpen. A
    // new StatusCode lands here too until it gets a case.
    default:
      return 500;
  }
}

// The dialog text inside an "unexpected alert open" message, which carries it
// as "{Alert text : <text>}".
std::string GetAlertText(const std::string& message) {
  // The first opening and the last closing brace are taken, so braces in the dialog's own text
  // stay in it. For "{Alert text : Hi}" the excerpt is "{Alert text : Hi", its first colon is at
  // index 12, and the text starts two further, at 14, which gives "Hi".
  const size_t open = message.find('{');
  const size_t close = message.rfind('}');
  if (open == std::string::npos || close == std::string::npos) return std::string();
  // With the last closing brace ahead of the opening one, as in "} {Alert text : Hi", the length
  // close - open would wrap round as an unsigned number; the rest of the message is taken instead.
  const std::string excerpt = close < open ? message.substr(open) : message.substr(open, close - open);
  const size_t colon = excerpt.find(':');
  // Only the first colon separates label and text, so a dialog that says "Time: 5" keeps its own
  // colon.
  if (colon != std::string::npos && excerpt.size() > colon + 2) return excerpt.substr(colon + 2);
  return excerpt;
}

std::string GetDriverInfo() {
  return ostrel::StringPrintf("Driver info: %s=%s,platform=%s %s %s", ostrel::ToLowerASCII(kVelmoraDriverName).c_str(),
                              kVelmoraDriverVersion, ostrel::SysInfo::OperatingSystemName().c_str(),
                              ostrel::SysInfo::OperatingSystemVersion().c_str(),
                              ostrel::SysInfo::OperatingSystemArchitecture().c_str());
}

std::string WriteJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::WriteWithOptions(value, ostrel::JsonWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION, &json);
  return json;
}

std::unique_ptr<ostrel::net::HttpServerResponseInfo> MakeJsonResponse(int status_code, const ostrel::Value& body) {
  auto response = std::make_unique<ostrel::net::HttpServerResponseInfo>(status_code);
  response->SetBody(WriteJson(body), kJsonContentType);
  return response;
}

// Lets a command finish without a value: a null pointer turns into a default-constructed Value, so
// that a successful reply carries its "value" key in both dialects.
std::unique_ptr<ostrel::Value> ValueOrNone(std::unique_ptr<ostrel::Value> value) {
  return value ? std::move(value) : std::make_unique<ostrel::Value>();
}

// The "value" of a W3C error reply.
std::unique_ptr<ostrel::DictionaryValue> MakeW3CError(const Status& status) {
  auto error = std::make_unique<ostrel::DictionaryValue>();
  error->SetString("error", StatusCodeToString(status.code()));
  error->SetString("message", status.message());
  error->SetString("stacktrace", status.stack_trace());
  if (status.code() == kUnexpectedAlertOpen) error->SetString("data.text", GetAlertText(status.message()));
  return error;
}

// Without a session there is no dialect to answer in, so the reply is one
// that both read as the error: a W3C client goes by the HTTP status and the
// "value", a legacy client by "status". Selenium's Python client reads a
// body of more than one key by its own "error" and "message", so they are
// there too.
std::unique_ptr<ostrel::net::HttpServerResponseInfo> MakeUnknownSessionResponse(const Status& status,
                                                                                const std::string& session_id) {
  ostrel::DictionaryValue body;
  body.SetString("sessionId", session_id);
  body.SetInteger("status", status.code());
  body.SetString("error", StatusCodeToString(status.code()));
  body.SetString("message", status.message());
  body.Set("value", MakeW3CError(status));
  auto response = MakeJsonResponse(HttpStatusOf(status.code()), body);
  response->AddHeader("cache-control", "no-cache");
  return response;
}

}  // namespace

// Builds the parts in the order in which they depend on each other: the context getter before the
// socket factory and the URL loader, the adb client before the device manager, and all of them
// before init_params, which hands pointers to them to the table. The table comes last because its
// rows take copies of init_params.
HttpHandler::HttpHandler(ostrel::OnceClosure quit_func, std::shared_ptr<ostrel::SingleThreadTaskRunner> io_task_runner,
                         std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner, HttpHandlerOptions options)
    : quit_func_(std::move(quit_func)),
      io_task_runner_(std::move(io_task_runner)),
      url_base_(std::move(options.url_base)) {
  // The member is used here, not the parameter of nearly the same name, which was moved from in
  // the initialiser list and is now empty.
  context_getter_ = std::make_shared<DriverURLRequestContextGetter>(io_task_runner_);
  socket_factory_ = CreateSyncWebSocketFactory(context_getter_);
  adb_ = std::make_unique<AdbImpl>(io_task_runner_, options.adb_port);
  device_manager_ = std::make_unique<DeviceManager>(adb_.get());
  url_loader_factory_owner_ = std::make_unique<ostrel::net::TransitionalURLLoaderFactoryOwner>(context_getter_);
  url_loader_factory_ =
      std::make_unique<CommandThreadURLLoaderFactory>(url_loader_factory_owner_->GetURLLoaderFactory());
  // A local whose copies live on in the "InitSession" row and in each replacement made by
  // ReplacementOr. Its raw pointers lead to the handler's own members, so those must not be reset
  // while a session can still use them. session_connection_map_ goes by address, so whoever gets
  // init_params works on the very map that OnWebSocketRequest reads.
  const InitSessionParams init_params{url_loader_factory_.get(), socket_factory_, device_manager_.get(),
                                      std::move(cmd_task_runner), &session_connection_map_};
  // Extra rows go in ahead of the built-in ones. As the first fitting row wins, an extra row with
  // the method and pattern of a built-in one takes its place.
  command_map_ = std::move(options.extra_rows);
  std::vector<CommandMapping> built_in_rows = BuildCommandTable(init_params, options.replaced_session_commands);
  for (CommandMapping& row : built_in_rows) command_map_.push_back(std::move(row));
  // The longest pattern sets the limit above which HandleCommand does not split a path at all. The
  // built-in row ending in "credentials/:credentialId" has 7 segments; if no row has more, a path
  // of 8 is turned away after counting its slashes.
  for (const CommandMapping& row : command_map_)
    max_command_segments_ = std::max(max_command_segments_, CountSegments(row.path_pattern));
}

// Besides returning the rows, this sets quit_session_, which AnswerNewSession needs later. Each
// row is a method, a pattern and a command; segments that start with a colon are placeholders,
// which MatchesCommand turns into parameters of that name, except for the session id. The same
// command may appear in a W3C row and a legacy row, as "ExecuteScript" does under "execute/sync"
// and "execute", with path and flag as the only differences.
std::vector<CommandMapping> HttpHandler::BuildCommandTable(const InitSessionParams& init_params,
                                                           const SessionCommandReplacements& replacements) {
  // Matching goes in this order: the first row that fits wins.
  SessionThreadMap* const threads = &session_thread_map_;
  const SessionRowContext context{threads, init_params, replacements};
  // One command serves two callers: the DELETE row of a session and AnswerNewSession, which quits
  // a session whose client has gone. It binds false to ExecuteQuit, where the shutdown rows bind
  // true, and passes false for spare_detached where those pass true.
  quit_session_ = WrapQuitCommand(context, "Quit", BindRepeating(&ExecuteQuit, false), /*spare_detached=*/false,
                                  kAnswerOkWithoutSession);
  // To add a command, choose the wrapper by what its function takes: a session, a window, an
  // element, an alert or an authenticator. ExecuteCreateSession, ExecuteGetSessions and
  // ExecuteQuitAll sit outside this scheme: they take the thread map and a wrapped session command
  // as arguments. ExecuteGetStatus is used bare, with no session thread. The shutdown path has a
  // GET and a POST row, so the exit code compares the path alone.
  return {
      {kPost, kNewSessionPathPattern,
       BindRepeating(
           &ExecuteCreateSession, threads,
           WrapSessionCommand(context, "InitSession", BindRepeating(&ExecuteInitSession, init_params), kW3CStandard))},
      {kDelete, "session/:sessionId", quit_session_},
      {kGet, "status", &ExecuteGetStatus},
      {kGet, "session/:sessionId/timeouts",
       WrapSessionCommand(context, "GetTimeouts", &ExecuteGetTimeouts, kW3CStandard)},
      {kPost, "session/:sessionId/timeouts",
       WrapSessionCommand(context, "SetTimeouts", &ExecuteSetTimeouts, kW3CStandard)},
      {kPost, "session/:sessionId/url",
       WrapSessionCommand(context, "Navigate", WrapWindowCommand(&ExecuteNavigate), kW3CStandard)},
      {kGet, "session/:sessionId/url",
       WrapSessionCommand(context, "GetUrl", WrapWindowCommand(&ExecuteGetUrl), kW3CStandard)},
      {kPost, "session/:sessionId/back",
       WrapSessionCommand(context, "GoBack", WrapWindowCommand(&ExecuteGoBack), kW3CStandard)},
      {kPost, "session/:sessionId/forward",
       WrapSessionCommand(context, "GoForward", WrapWindowCommand(&ExecuteGoForward), kW3CStandard)},
      {kPost, "session/:sessionId/refresh",
       WrapSessionCommand(context, "Refresh", WrapWindowCommand(&ExecuteRefresh), kW3CStandard)},
      {kGet, "session/:sessionId/title",
       WrapSessionCommand(context, "GetTitle", WrapWindowCommand(&ExecuteGetTitle), kW3CStandard)},
      {kGet, "session/:sessionId/window", WrapSessionCommand(context, "GetWindow", &ExecuteGetWindow, kW3CStandard)},
      {kDelete, "session/:sessionId/window",
       WrapSessionCommand(context, "CloseWindow", &ExecuteCloseWindow, kW3CStandard)},
      {kPost, "session/:sessionId/window/new",
       WrapSessionCommand(context, "NewWindow", WrapWindowCommand(&ExecuteNewWindow), kW3CStandard)},
      {kPost, "session/:sessionId/window",
       WrapSessionCommand(context, "SwitchToWindow", &ExecuteSwitchToWindow, kW3CStandard)},
      {kGet, "session/:sessionId/window/handles",
       WrapSessionCommand(context, "GetWindows", &ExecuteGetWindows, kW3CStandard)},
      {kPost, "session/:sessionId/frame",
       WrapSessionCommand(context, "SwitchToFrame", WrapWindowCommand(&ExecuteSwitchToFrame), kW3CStandard)},
      {kPost, "session/:sessionId/frame/parent",
       WrapSessionCommand(context, "SwitchToParentFrame", WrapWindowCommand(&ExecuteSwitchToParentFrame),
                          kW3CStandard)},
      {kGet, "session/:sessionId/window/rect",
       WrapSessionCommand(context, "GetWindowRect", WrapWindowCommand(&ExecuteGetWindowRect), kW3CStandard)},
      {kPost, "session/:sessionId/window/rect",
       WrapSessionCommand(context, "SetWindowRect", WrapWindowCommand(&ExecuteSetWindowRect), kW3CStandard)},
      {kPost, "session/:sessionId/window/maximize",
       WrapSessionCommand(context, "MaximizeWindow", WrapWindowCommand(&ExecuteMaximizeWindow), kW3CStandard)},
      {kPost, "session/:sessionId/window/minimize",
       WrapSessionCommand(context, "MinimizeWindow", WrapWindowCommand(&ExecuteMinimizeWindow), kW3CStandard)},
      {kPost, "session/:sessionId/window/fullscreen",
       WrapSessionCommand(context, "FullscreenWindow", WrapWindowCommand(&ExecuteFullscreenWindow), kW3CStandard)},
      {kGet, "session/:sessionId/element/active",
       WrapSessionCommand(context, "GetActiveElement", WrapWindowCommand(&ExecuteGetActiveElement), kW3CStandard)},
      {kPost, "session/:sessionId/element",
       WrapSessionCommand(context, "FindElement",
                          WrapWindowCommand(BindRepeating(&ExecuteFindElement, kFindElementIntervalMs)), kW3CStandard)},
      {kPost, "session/:sessionId/elements",
       WrapSessionCommand(context, "FindElements",
                          WrapWindowCommand(BindRepeating(&ExecuteFindElements, kFindElementIntervalMs)),
                          kW3CStandard)},
      {kPost, "session/:sessionId/element/:id/element",
       WrapElementCommand(context, "FindChildElement", BindRepeating(&ExecuteFindChildElement, kFindElementIntervalMs),
                          kW3CStandard)},
      {kPost, "session/:sessionId/element/:id/elements",
       WrapElementCommand(context, "FindChildElements",
                          BindRepeating(&ExecuteFindChildElements, kFindElementIntervalMs), kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/selected",
       WrapElementCommand(context, "IsElementSelected", &ExecuteIsElementSelected, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/attribute/:name",
       WrapElementCommand(context, "GetElementAttribute", &ExecuteGetElementAttribute, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/property/:name",
       WrapElementCommand(context, "GetElementProperty", &ExecuteGetElementProperty, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/css/:propertyName",
       WrapElementCommand(context, "GetElementCSSProperty", &ExecuteGetElementCSSProperty, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/text",
       WrapElementCommand(context, "GetElementText", &ExecuteGetElementText, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/name",
       WrapElementCommand(context, "GetElementTagName", &ExecuteGetElementTagName, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/rect",
       WrapElementCommand(context, "GetElementRect", &ExecuteGetElementRect, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/enabled",
       WrapElementCommand(context, "IsElementEnabled", &ExecuteIsElementEnabled, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/computedlabel",
       WrapElementCommand(context, "GetComputedLabel", &ExecuteGetComputedLabel, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/computedrole",
       WrapElementCommand(context, "GetComputedRole", &ExecuteGetComputedRole, kW3CStandard)},
      {kPost, "session/:sessionId/element/:id/click",
       WrapElementCommand(context, "ClickElement", &ExecuteClickElement, kW3CStandard)},
      {kPost, "session/:sessionId/element/:id/clear",
       WrapElementCommand(context, "ClearElement", &ExecuteClearElement, kW3CStandard)},
      {kPost, "session/:sessionId/element/:id/value",
       WrapElementCommand(context, "TypeElement", &ExecuteTypeElement, kW3CStandard)},
      {kGet, "session/:sessionId/source",
       WrapSessionCommand(context, "GetSource", WrapWindowCommand(&ExecuteGetSource), kW3CStandard)},
      {kPost, "session/:sessionId/execute/sync",
       WrapSessionCommand(context, "ExecuteScript", WrapWindowCommand(&ExecuteExecuteScript), kW3CStandard)},
      {kPost, "session/:sessionId/execute/async",
       WrapSessionCommand(context, "ExecuteAsyncScript", WrapWindowCommand(&ExecuteExecuteAsyncScript), kW3CStandard)},
      {kGet, "session/:sessionId/cookie",
       WrapSessionCommand(context, "GetCookies", WrapWindowCommand(&ExecuteGetCookies), kW3CStandard)},
      {kGet, "session/:sessionId/cookie/:name",
       WrapSessionCommand(context, "GetNamedCookie", WrapWindowCommand(&ExecuteGetNamedCookie), kW3CStandard)},
      {kPost, "session/:sessionId/cookie",
       WrapSessionCommand(context, "AddCookie", WrapWindowCommand(&ExecuteAddCookie), kW3CStandard)},
      {kDelete, "session/:sessionId/cookie/:name",
       WrapSessionCommand(context, "DeleteCookie", WrapWindowCommand(&ExecuteDeleteCookie), kW3CStandard)},
      {kDelete, "session/:sessionId/cookie",
       WrapSessionCommand(context, "DeleteAllCookies", WrapWindowCommand(&ExecuteDeleteAllCookies), kW3CStandard)},
      {kPost, "session/:sessionId/actions",
       WrapSessionCommand(context, "PerformActions", WrapWindowCommand(&ExecutePerformActions), kW3CStandard)},
      {kDelete, "session/:sessionId/actions",
       WrapSessionCommand(context, "ReleaseActions", WrapWindowCommand(&ExecuteReleaseActions), kW3CStandard)},
      {kPost, "session/:sessionId/alert/dismiss",
       WrapSessionCommand(context, "DismissAlert", WrapAlertCommand(&ExecuteDismissAlert), kW3CStandard)},
      {kPost, "session/:sessionId/alert/accept",
       WrapSessionCommand(context, "AcceptAlert", WrapAlertCommand(&ExecuteAcceptAlert), kW3CStandard)},
      {kGet, "session/:sessionId/alert/text",
       WrapSessionCommand(context, "GetAlertMessage", WrapAlertCommand(&ExecuteGetAlertMessage), kW3CStandard)},
      {kPost, "session/:sessionId/alert/text",
       WrapSessionCommand(context, "SetAlertPrompt", WrapAlertCommand(&ExecuteSetAlertPrompt), kW3CStandard)},
      {kGet, "session/:sessionId/screenshot",
       WrapSessionCommand(context, "Screenshot", WrapWindowCommand(&ExecuteScreenshot), kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/screenshot",
       WrapElementCommand(context, "ElementScreenshot", &ExecuteElementScreenshot, kW3CStandard)},
      {kGet, "session/:sessionId/screenshot/full",
       WrapSessionCommand(context, "FullPageScreenshot", WrapWindowCommand(&ExecuteFullPageScreenshot), kW3CStandard)},
      {kPost, "session/:sessionId/print",
       WrapSessionCommand(context, "Print", WrapWindowCommand(&ExecutePrint), kW3CStandard)},
      {kGet, "sessions",
       BindRepeating(&ExecuteGetSessions,
                     WrapSessionCommand(context, "GetSessions", &ExecuteGetSessionCapabilities, kW3CStandard),
                     threads)},
      {kGet, "session/:sessionId",
       WrapSessionCommand(context, "GetSessionCapabilities", &ExecuteGetSessionCapabilities, kLegacyOnly)},
      {kPost, "session/:sessionId/timeouts/implicit_wait",
       WrapSessionCommand(context, "SetImplicitWait", &ExecuteSetImplicitWait, kLegacyOnly)},
      {kPost, "session/:sessionId/timeouts/async_script",
       WrapSessionCommand(context, "SetScriptTimeout", &ExecuteSetScriptTimeout, kLegacyOnly)},
      {kGet, "session/:sessionId/window_handle",
       WrapSessionCommand(context, "GetWindow", &ExecuteGetWindow, kLegacyOnly)},
      {kGet, "session/:sessionId/window_handles",
       WrapSessionCommand(context, "GetWindows", &ExecuteGetWindows, kLegacyOnly)},
      {kPost, "session/:sessionId/execute",
       WrapSessionCommand(context, "ExecuteScript", WrapWindowCommand(&ExecuteExecuteScript), kLegacyOnly)},
      {kPost, "session/:sessionId/execute_async",
       WrapSessionCommand(context, "ExecuteAsyncScript", WrapWindowCommand(&ExecuteExecuteAsyncScript), kLegacyOnly)},
      {kPost, "session/:sessionId/window/:windowHandle/size",
       WrapSessionCommand(context, "SetWindowSize", &ExecuteSetWindowSize, kLegacyOnly)},
      {kGet, "session/:sessionId/window/:windowHandle/size",
       WrapSessionCommand(context, "GetWindowSize", &ExecuteGetWindowSize, kLegacyOnly)},
      {kPost, "session/:sessionId/window/:windowHandle/position",
       WrapSessionCommand(context, "SetWindowPosition", &ExecuteSetWindowPosition, kLegacyOnly)},
      {kGet, "session/:sessionId/window/:windowHandle/position",
       WrapSessionCommand(context, "GetWindowPosition", &ExecuteGetWindowPosition, kLegacyOnly)},
      {kPost, "session/:sessionId/window/:windowHandle/maximize",
       WrapSessionCommand(context, "MaximizeWindow", WrapWindowCommand(&ExecuteMaximizeWindow), kLegacyOnly)},
      {kPost, "session/:sessionId/element/active",
       WrapSessionCommand(context, "GetActiveElement", WrapWindowCommand(&ExecuteGetActiveElement), kLegacyOnly)},
      {kPost, "session/:sessionId/element/:id/submit",
       WrapElementCommand(context, "SubmitElement", &ExecuteSubmitElement, kLegacyOnly)},
      {kPost, "session/:sessionId/keys",
       WrapSessionCommand(context, "Type", WrapWindowCommand(&ExecuteType), kLegacyOnly)},
      {kGet, "session/:sessionId/element/:id/equals/:other",
       WrapElementCommand(context, "IsElementEqual", &ExecuteIsElementEqual, kLegacyOnly)},
      {kGet, "session/:sessionId/element/:id/displayed",
       WrapElementCommand(context, "IsElementDisplayed", &ExecuteIsElementDisplayed, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/location",
       WrapElementCommand(context, "GetElementLocation", &ExecuteGetElementLocation, kLegacyOnly)},
      {kGet, "session/:sessionId/element/:id/location_in_view",
       WrapElementCommand(context, "GetElementLocationInView", &ExecuteGetElementLocationInView, kLegacyOnly)},
      {kGet, "session/:sessionId/element/:id/size",
       WrapElementCommand(context, "GetElementSize", &ExecuteGetElementSize, kLegacyOnly)},
      {kGet, "session/:sessionId/alert_text",
       WrapSessionCommand(context, "GetAlertMessage", WrapAlertCommand(&ExecuteGetAlertMessage), kLegacyOnly)},
      {kPost, "session/:sessionId/alert_text",
       WrapSessionCommand(context, "SetAlertPrompt", WrapAlertCommand(&ExecuteSetAlertPrompt), kLegacyOnly)},
      {kPost, "session/:sessionId/accept_alert",
       WrapSessionCommand(context, "AcceptAlert", WrapAlertCommand(&ExecuteAcceptAlert), kLegacyOnly)},
      {kPost, "session/:sessionId/dismiss_alert",
       WrapSessionCommand(context, "DismissAlert", WrapAlertCommand(&ExecuteDismissAlert), kLegacyOnly)},
      {kPost, "session/:sessionId/moveto",
       WrapSessionCommand(context, "MouseMove", WrapWindowCommand(&ExecuteMouseMove), kLegacyOnly)},
      {kPost, "session/:sessionId/click",
       WrapSessionCommand(context, "Click", WrapWindowCommand(&ExecuteClick), kW3CStandard)},
      {kPost, "session/:sessionId/buttondown",
       WrapSessionCommand(context, "MouseDown", WrapWindowCommand(&ExecuteMouseDown), kLegacyOnly)},
      {kPost, "session/:sessionId/buttonup",
       WrapSessionCommand(context, "MouseUp", WrapWindowCommand(&ExecuteMouseUp), kLegacyOnly)},
      {kPost, "session/:sessionId/doubleclick",
       WrapSessionCommand(context, "DoubleClick", WrapWindowCommand(&ExecuteDoubleClick), kLegacyOnly)},
      {kPost, "session/:sessionId/touch/click", WrapElementCommand(context, "Tap", &ExecuteTap, kLegacyOnly)},
      {kPost, "session/:sessionId/touch/down",
       WrapSessionCommand(context, "TouchDown", WrapWindowCommand(&ExecuteTouchDown), kLegacyOnly)},
      {kPost, "session/:sessionId/touch/up",
       WrapSessionCommand(context, "TouchUp", WrapWindowCommand(&ExecuteTouchUp), kLegacyOnly)},
      {kPost, "session/:sessionId/touch/move",
       WrapSessionCommand(context, "TouchMove", WrapWindowCommand(&ExecuteTouchMove), kLegacyOnly)},
      {kPost, "session/:sessionId/touch/scroll",
       WrapSessionCommand(context, "TouchScroll", WrapWindowCommand(&ExecuteTouchScroll), kLegacyOnly)},
      {kPost, "session/:sessionId/touch/doubleclick",
       WrapElementCommand(context, "TouchDoubleTap", &ExecuteTouchDoubleTap, kLegacyOnly)},
      {kPost, "session/:sessionId/touch/longclick",
       WrapElementCommand(context, "TouchLongPress", &ExecuteTouchLongPress, kLegacyOnly)},
      {kPost, "session/:sessionId/touch/flick",
       WrapElementCommand(context, "TouchFlick", &ExecuteTouchFlick, kLegacyOnly)},
      {kGet, "session/:sessionId/location",
       WrapSessionCommand(context, "GetGeolocation", &ExecuteGetGeolocation, kW3CStandard)},
      {kPost, "session/:sessionId/location",
       WrapSessionCommand(context, "SetGeolocation", WrapWindowCommand(&ExecuteSetGeolocation), kW3CStandard)},
      {kGet, "session/:sessionId/local_storage",
       WrapSessionCommand(context, "GetLocalStorageKeys",
                          WrapWindowCommand(BindRepeating(&ExecuteGetStorageKeys, std::string(kLocalStorage))),
                          kLegacyOnly)},
      {kPost, "session/:sessionId/local_storage",
       WrapSessionCommand(context, "SetLocalStorageKeys",
                          WrapWindowCommand(BindRepeating(&ExecuteSetStorageItem, std::string(kLocalStorage))),
                          kLegacyOnly)},
      {kDelete, "session/:sessionId/local_storage",
       WrapSessionCommand(context, "ClearLocalStorage",
                          WrapWindowCommand(BindRepeating(&ExecuteClearStorage, std::string(kLocalStorage))),
                          kLegacyOnly)},
      {kGet, "session/:sessionId/local_storage/key/:key",
       WrapSessionCommand(context, "GetLocalStorageItem",
                          WrapWindowCommand(BindRepeating(&ExecuteGetStorageItem, std::string(kLocalStorage))),
                          kLegacyOnly)},
      {kDelete, "session/:sessionId/local_storage/key/:key",
       WrapSessionCommand(context, "RemoveLocalStorageItem",
                          WrapWindowCommand(BindRepeating(&ExecuteRemoveStorageItem, std::string(kLocalStorage))),
                          kLegacyOnly)},
      {kGet, "session/:sessionId/local_storage/size",
       WrapSessionCommand(context, "GetLocalStorageSize",
                          WrapWindowCommand(BindRepeating(&ExecuteGetStorageSize, std::string(kLocalStorage))),
                          kLegacyOnly)},
      {kGet, "session/:sessionId/session_storage",
       WrapSessionCommand(context, "GetSessionStorageKeys",
                          WrapWindowCommand(BindRepeating(&ExecuteGetStorageKeys, std::string(kSessionStorage))),
                          kLegacyOnly)},
      {kPost, "session/:sessionId/session_storage",
       WrapSessionCommand(context, "SetSessionStorageItem",
                          WrapWindowCommand(BindRepeating(&ExecuteSetStorageItem, std::string(kSessionStorage))),
                          kLegacyOnly)},
      {kDelete, "session/:sessionId/session_storage",
       WrapSessionCommand(context, "ClearSessionStorage",
                          WrapWindowCommand(BindRepeating(&ExecuteClearStorage, std::string(kSessionStorage))),
                          kLegacyOnly)},
      {kGet, "session/:sessionId/session_storage/key/:key",
       WrapSessionCommand(context, "GetSessionStorageItem",
                          WrapWindowCommand(BindRepeating(&ExecuteGetStorageItem, std::string(kSessionStorage))),
                          kLegacyOnly)},
      {kDelete, "session/:sessionId/session_storage/key/:key",
       WrapSessionCommand(context, "RemoveSessionStorageItem",
                          WrapWindowCommand(BindRepeating(&ExecuteRemoveStorageItem, std::string(kSessionStorage))),
                          kLegacyOnly)},
      {kGet, "session/:sessionId/session_storage/size",
       WrapSessionCommand(context, "GetSessionStorageSize",
                          WrapWindowCommand(BindRepeating(&ExecuteGetStorageSize, std::string(kSessionStorage))),
                          kLegacyOnly)},
      {kPost, "session/:sessionId/log", WrapSessionCommand(context, "GetLog", &ExecuteGetLog, kW3CStandard)},
      {kGet, "session/:sessionId/log/types",
       WrapSessionCommand(context, "GetLogTypes", &ExecuteGetLogTypes, kLegacyOnly)},
      {kGet, "session/:sessionId/application_cache/status", &ExecuteGetStatus},
      {kPost, "session/:sessionId/reporting/generate_test_report",
       WrapSessionCommand(context, "GenerateTestReport", &ExecuteGenerateTestReport, kW3CStandard)},
      {kGet, "session/:sessionId/network_connection",
       WrapSessionCommand(context, "GetNetworkConnection", &ExecuteGetNetworkConnection, kW3CStandard)},
      {kPost, "session/:sessionId/network_connection",
       WrapSessionCommand(context, "SetNetworkConnection", &ExecuteSetNetworkConnection, kW3CStandard)},
      {kPost, "session/:sessionId/webauthn/authenticator",
       WrapSessionCommand(context, "AddVirtualAuthenticator", WrapWebAuthnCommand(&ExecuteAddVirtualAuthenticator),
                          kW3CStandard)},
      {kDelete, "session/:sessionId/webauthn/authenticator/:authenticatorId",
       WrapSessionCommand(context, "RemoveVirtualAuthenticator",
                          WrapWebAuthnCommand(&ExecuteRemoveVirtualAuthenticator), kW3CStandard)},
      {kPost, "session/:sessionId/webauthn/authenticator/:authenticatorId/credential",
       WrapSessionCommand(context, "AddCredential", WrapWebAuthnCommand(&ExecuteAddCredential), kW3CStandard)},
      {kGet, "session/:sessionId/webauthn/authenticator/:authenticatorId/credentials",
       WrapSessionCommand(context, "GetCredentials", WrapWebAuthnCommand(&ExecuteGetCredentials), kW3CStandard)},
      {kDelete, "session/:sessionId/webauthn/authenticator/:authenticatorId/credentials/:credentialId",
       WrapSessionCommand(context, "RemoveCredential", WrapWebAuthnCommand(&ExecuteRemoveCredential), kW3CStandard)},
      {kDelete, "session/:sessionId/webauthn/authenticator/:authenticatorId/credentials",
       WrapSessionCommand(context, "RemoveAllCredentials", WrapWebAuthnCommand(&ExecuteRemoveAllCredentials),
                          kW3CStandard)},
      {kPost, "session/:sessionId/webauthn/authenticator/:authenticatorId/uv",
       WrapSessionCommand(context, "SetUserVerified", WrapWebAuthnCommand(&ExecuteSetUserVerified), kW3CStandard)},
      {kPost, "session/:sessionId/permissions",
       WrapSessionCommand(context, "SetPermission", WrapWindowCommand(&ExecuteSetPermission), kW3CStandard)},
      {kPost, "session/:sessionId/se/log", WrapSessionCommand(context, "GetLog", &ExecuteGetLog, kW3CStandard)},
      {kGet, "session/:sessionId/se/log/types",
       WrapSessionCommand(context, "GetLogTypes", &ExecuteGetLogTypes, kW3CStandard)},
      {kPost, "session/:sessionId/file", WrapSessionCommand(context, "UploadFile", &ExecuteUploadFile, kW3CStandard)},
      {kGet, "session/:sessionId/element/:id/value",
       WrapElementCommand(context, "GetElementValue", &ExecuteGetElementValue, kLegacyOnly)},
      {kGet, kShutdownPath,
       BindRepeating(&ExecuteQuitAll,
                     WrapQuitCommand(context, "QuitAll", BindRepeating(&ExecuteQuit, true), /*spare_detached=*/true,
                                     /*ok_without_session=*/false),
                     threads)},
      {kPost, kShutdownPath,
       BindRepeating(&ExecuteQuitAll,
                     WrapQuitCommand(context, "QuitAll", BindRepeating(&ExecuteQuit, true), /*spare_detached=*/true,
                                     /*ok_without_session=*/false),
                     threads)},
      {kPost, "session/:sessionId/time_zone",
       WrapSessionCommand(context, "SetTimeZone", &ExecuteSetTimeZone, kW3CStandard)},
      {kGet, "session/:sessionId/ostrel/heap_snapshot",
       WrapSessionCommand(context, "HeapSnapshot", WrapWindowCommand(&ExecuteHeapSnapshot), kW3CStandard)},
      {kGet, "session/:sessionId/ostrel/network_conditions",
       WrapSessionCommand(context, "GetNetworkConditions", &ExecuteGetNetworkConditions, kW3CStandard)},
      {kPost, "session/:sessionId/ostrel/network_conditions",
       WrapSessionCommand(context, "SetNetworkConditions", WrapWindowCommand(&ExecuteSetNetworkConditions),
                          kW3CStandard)},
      {kDelete, "session/:sessionId/ostrel/network_conditions",
       WrapSessionCommand(context, "DeleteNetworkConditions", WrapWindowCommand(&ExecuteDeleteNetworkConditions),
                          kW3CStandard)},
      {kPost, "session/:sessionId/ostrel/send_command",
       WrapSessionCommand(context, "SendCommand", WrapWindowCommand(&ExecuteSendCommand), kW3CStandard)},
      {kPost, VendorPath("session/:sessionId/%s/hvx/execute"),
       WrapSessionCommand(context, "ExecuteHVX", WrapWindowCommand(&ExecuteSendCommandAndGetResult), kW3CStandard)},
      {kPost, "session/:sessionId/ostrel/send_command_and_get_result",
       WrapSessionCommand(context, "SendCommandAndGetResult", WrapWindowCommand(&ExecuteSendCommandAndGetResult),
                          kW3CStandard)},
      {kPost, VendorPath("session/:sessionId/%s/page/freeze"),
       WrapSessionCommand(context, "Freeze", WrapWindowCommand(&ExecuteFreeze), kW3CStandard)},
      {kPost, VendorPath("session/:sessionId/%s/page/resume"),
       WrapSessionCommand(context, "Resume", WrapWindowCommand(&ExecuteResume), kW3CStandard)},
      {kPost, VendorPath("session/:sessionId/%s/cast/set_sink_to_use"),
       WrapSessionCommand(context, "SetSinkToUse", WrapWindowCommand(&ExecuteSetSinkToUse), kW3CStandard)},
      {kPost, VendorPath("session/:sessionId/%s/cast/start_tab_mirroring"),
       WrapSessionCommand(context, "StartTabMirroring", WrapWindowCommand(&ExecuteStartTabMirroring), kW3CStandard)},
      {kPost, VendorPath("session/:sessionId/%s/cast/stop_casting"),
       WrapSessionCommand(context, "StopCasting", WrapWindowCommand(&ExecuteStopCasting), kW3CStandard)},
      {kGet, VendorPath("session/:sessionId/%s/cast/get_sinks"),
       WrapSessionCommand(context, "GetSinks", WrapWindowCommand(&ExecuteGetSinks), kW3CStandard)},
      {kGet, VendorPath("session/:sessionId/%s/cast/get_issue_message"),
       WrapSessionCommand(context, "GetIssueMessage", WrapWindowCommand(&ExecuteGetIssueMessage), kW3CStandard)},
      {kGet, "session/:sessionId/alert",
       WrapSessionCommand(context, "IsAlertOpen", WrapAlertCommand(&ExecuteIsAlertOpen), kW3CStandard)},
      {kGet, "session/:sessionId/is_loading",
       WrapSessionCommand(context, "IsLoading", &ExecuteIsLoading, kW3CStandard)},
      {kPost, "session/:sessionId/ostrel/send_command_from_websocket",
       WrapSessionCommand(context, "SendCommandFromWebSocket", WrapWindowCommand(&ExecuteSendCommandFromWebSocket),
                          kW3CStandard)},
  };
}

ostrel::WeakPtr<HttpHandler> HttpHandler::GetWeakPtr() { return weak_ptr_factory_.GetWeakPtr(); }

// An early return leaves the members to their normal destruction. Otherwise four objects are
// released and not deleted: the device manager and the URL loader factory, to which init_params
// gave raw pointers, and the adb client and the factory's owner on which those two were built.
HttpHandler::~HttpHandler() {
  // Session threads may still run a queued quit that releases a device, so
  // they end before the device manager and the adb client go; a thread stuck
  // in a command does not hold up the exit.
  if (EndSessionThreads(&session_thread_map_, kSessionThreadsExitWait)) return;
  // A thread left running may still reach what its session was given; that
  // stays for the rest of the process.
  (void)device_manager_.release();
  (void)adb_.release();
  (void)url_loader_factory_.release();
  (void)url_loader_factory_owner_.release();
}

// Cuts a request down to its command path. With url_base_ at "/", "/session/abc/url?x=1" loses its
// query and then its base and becomes "session/abc/url", the form the patterns have. Without a
// question mark find returns npos, and substr keeps the whole path.
void HttpHandler::Handle(const ostrel::net::HttpServerRequestInfo& request, const ResponseSender& send_response_func) {
  // Once the shutdown command has returned, later requests are dropped and their sender is not
  // run. While that command still waits for its sessions this flag is unset, so requests that come
  // in meanwhile are handled.
  if (received_shutdown_) return;
  // A query string is no part of the command path.
  std::string path = request.path.substr(0, request.path.find('?'));
  if (!ostrel::StartsWith(path, url_base_)) {
    send_response_func.Run(MakeTextResponse(400, "unhandled request"));
    return;
  }
  path.erase(0, url_base_.size());
  // True only when a row's command was run, so a shutdown request that is refused, for example for
  // a body that is not a JSON object, does not set the flag.
  const bool ran_command = HandleCommand(request, path, send_response_func);
  // Set after the command, so that the "shutdown" request itself is answered.
  if (ran_command && path == kShutdownPath) received_shutdown_ = true;
}

// Ends the driver from inside by the way a client would take: a made-up request passes through
// Handle, so the sessions are quit, the flags are set and quit_func_ is run by the same code. The
// path starts with url_base_ because Handle refuses anything else. If a shutdown was run before,
// Handle returns at once.
void HttpHandler::ShutDown() {
  ostrel::net::HttpServerRequestInfo request;
  request.method = "GET";
  request.path = url_base_ + kShutdownPath;
  Handle(request, ResponseSender([](std::unique_ptr<ostrel::net::HttpServerResponseInfo>) {}));
}

// Returns true when a row's command was started, whatever its result; each false has already sent
// its own refusal. The checks run in a fixed order: a fitting row, a readable body, then the rule
// against new sessions during a shutdown. Only after them is the command run, so a refused request
// has no effect on a session.
bool HttpHandler::HandleCommand(const ostrel::net::HttpServerRequestInfo& request, const std::string& trimmed_path,
                                const ResponseSender& send_response_func) {
  ostrel::DictionaryValue params;
  std::string session_id;
  // Split once, and only when some row has as many segments: a path of many
  // segments costs time in its length only.
  std::vector<std::string_view> path_parts;
  // When the path is too long, path_parts stays empty. That fits no row, since CountSegments is at
  // least 1 for a pattern, and the request ends as an unknown command.
  if (CountSegments(trimmed_path) <= max_command_segments_) path_parts = SplitCommandPath(trimmed_path);
  const std::optional<HttpMethod> method = CommandMethodOf(request.method);
  const auto row = !method ? command_map_.end()
                           : std::find_if(command_map_.begin(), command_map_.end(), [&](const CommandMapping& mapping) {
                               // A row can fail to fit and still leave session_id set. For
                               // "session/abc/nope" a row like "session/:sessionId/url" stores
                               // "abc" before its third segment differs. The branch below needs
                               // that id to tell whether a W3C session is asking.
                               return MatchesCommand(*method, path_parts, mapping, &session_id, &params);
                             });
  if (row == command_map_.end()) {
    const std::string message = "unknown command: " + trimmed_path;
    // A client of a live W3C session gets a JSON error with status 404; in other cases the dialect
    // is not known to be W3C, and the 404 has a plain text body.
    if (IsLiveW3CSession(session_id)) {
      PrepareResponse(trimmed_path, send_response_func, Status(kUnknownCommand, message), nullptr, session_id, true);
    } else {
      send_response_func.Run(MakeTextResponse(404, message));
    }
    return false;
  }

  if (!request.data.empty()) {
    std::unique_ptr<ostrel::DictionaryValue> body =
        ostrel::DictionaryValue::From(ostrel::JsonReader::Read(request.data));
    if (!body) {
      RespondMissingCommandParameters(trimmed_path, session_id, send_response_func);
      return false;
    }
    // Path placeholders and body fields end up in one dictionary, so a command reads both by name.
    // The session id is held apart in session_id, and a body field called "sessionId" does not
    // change which session is addressed.
    params.MergeDictionary(body.get());
  } else if (row->method == kPost && IsLiveW3CSession(session_id)) {
    // A POST without a body is an error in a W3C session only. With a legacy session, or with no
    // session yet, the command runs with the parameters it has.
    RespondMissingCommandParameters(trimmed_path, session_id, send_response_func);
    return false;
  }

  // A new session is made with the host the client reached us by.
  const bool is_new_session = row->method == kPost && row->path_pattern == kNewSessionPathPattern;
  // A session made while "shutdown" waits for the others would outlive the
  // process, with its browser.
  if (is_new_session && shutting_down_) {
    PrepareResponse(trimmed_path, send_response_func,
                    Status(kSessionNotCreated, "the driver is shutting down and takes no new sessions"), nullptr,
                    std::string(), kW3CStandard);
    return false;
  }
  // Set before the command runs, because other requests can be handled while the quits are waited
  // for; set afterwards, a session could be created in between and be missed.
  if (trimmed_path == kShutdownPath) shutting_down_ = true;
  const std::string session_id_argument = is_new_session ? request.GetHeaderValue("host") : session_id;
  // The bound arguments fill the front of the callback, and the command adds status, value,
  // session id and dialect when it is done. A weak pointer is bound, not this, as the answer may
  // come after the handler has gone. Creating a session goes through AnswerNewSession first, which
  // checks that the client is still there.
  row->command.Run(params, session_id_argument,
                   is_new_session ? BindRepeating(&HttpHandler::AnswerNewSession, weak_ptr_factory_.GetWeakPtr(),
                                                  request.peer_closed, trimmed_path, send_response_func)
                                  : BindRepeating(&HttpHandler::PrepareResponse, weak_ptr_factory_.GetWeakPtr(),
                                                  trimmed_path, send_response_func));
  return true;
}

void HttpHandler::AnswerNewSession(const std::shared_ptr<const std::atomic<bool>>& peer_closed,
                                   const std::string& trimmed_path, const ResponseSender& send_response_func,
                                   const Status& status, std::unique_ptr<ostrel::Value> value,
                                   const std::string& session_id, bool w3c) {
  // The answer passes through unchanged in three cases: creation failed, so there is nothing to
  // quit; no flag came with the request; or the flag says that the client is still connected. The
  // flag is atomic and shared, so it can be set on another thread and read here even after its
  // connection has ended.
  if (status.IsError() || !peer_closed || !*peer_closed) {
    PrepareResponse(trimmed_path, send_response_func, status, std::move(value), session_id, w3c);
    return;
  }
  // The client never learns the session's id, so no one else would ever quit
  // it.
  LOG(WARNING) << "The client of new session " << session_id << " left before its answer; quitting the session";
  // Quits the new session by the command that a DELETE from the client would use. Its outcome goes
  // to an empty callback, since the request gets its own answer below and a sender delivers one
  // response.
  quit_session_.Run(ostrel::DictionaryValue(), session_id,
                    CommandCallback([](const Status&, std::unique_ptr<ostrel::Value>, const std::string&, bool) {}));
  PrepareResponse(trimmed_path, send_response_func,
                  Status(kSessionNotCreated, "the client closed its connection before the new session's answer"),
                  nullptr, std::string(), w3c);
}

// False for a legacy session and equally for an id that is unknown. Callers therefore read false
// as "answer in plain text", not as "this is a legacy session".
bool HttpHandler::IsLiveW3CSession(const std::string& session_id) const {
  const auto it = session_thread_map_.find(session_id);
  return it != session_thread_map_.end() && it->second->w3c;
}

void HttpHandler::RespondMissingCommandParameters(const std::string& trimmed_path, const std::string& session_id,
                                                  const ResponseSender& send_response_func) {
  if (IsLiveW3CSession(session_id)) {
    PrepareResponse(trimmed_path, send_response_func, Status(kInvalidArgument, kMissingCommandParameters), nullptr,
                    session_id, true);
  } else {
    send_response_func.Run(MakeTextResponse(400, kMissingCommandParameters));
  }
}

// The last step of a command that was run, and of some refusals. The response is sent first and
// the loop is quit after it, so that the answer to "shutdown" is on its way before the program
// starts to end. The loop is quit even if the shutdown's status is an error.
void HttpHandler::PrepareResponse(const std::string& trimmed_path, const ResponseSender& send_response_func,
                                  const Status& status, std::unique_ptr<ostrel::Value> value,
                                  const std::string& session_id, bool w3c) {
  if (status.code() == kInvalidSessionId) {
    send_response_func.Run(MakeUnknownSessionResponse(status, session_id));
  } else {
    send_response_func.Run(w3c ? PrepareStandardResponse(status, std::move(value))
                               : PrepareLegacyResponse(trimmed_path, status, std::move(value), session_id));
  }
  // A second "shutdown" may be answered while the first still waits for the
  // sessions; the loop is quit only once.
  if (trimmed_path == kShutdownPath && quit_func_) std::move(quit_func_).Run();
}

// The reply has the single key "value", holding the result or the error. Success and failure are
// told apart by the HTTP status: kOk gives 200, kNoSuchElement gives 404 with "error", "message"
// and "stacktrace" inside the value.
std::unique_ptr<ostrel::net::HttpServerResponseInfo> HttpHandler::PrepareStandardResponse(
    const Status& status, std::unique_ptr<ostrel::Value> value) {
  ostrel::DictionaryValue body;
  if (status.IsOk()) {
    body.Set("value", ValueOrNone(std::move(value)));
  } else {
    body.Set("value", MakeW3CError(status));
  }
  auto response = MakeJsonResponse(HttpStatusOf(status.code()), body);
  response->AddHeader("cache-control", "no-cache");
  return response;
}

// In this dialect the numeric "status" in the body tells success from failure, not the HTTP
// status. The same kNoSuchElement that is a 404 for a W3C client is sent as 200 here, with its
// code in "status" and only a message in "value".
std::unique_ptr<ostrel::net::HttpServerResponseInfo> HttpHandler::PrepareLegacyResponse(
    const std::string& trimmed_path, const Status& status, std::unique_ptr<ostrel::Value> value,
    const std::string& session_id) {
  // The exception is a command that the session does not know: it is answered in plain text, with
  // 501 and before a body is built.
  if (status.code() == kUnknownCommand) return MakeTextResponse(501, "unimplemented command: " + trimmed_path);

  ostrel::DictionaryValue body;
  body.SetString("sessionId", session_id);
  body.SetInteger("status", status.code());
  if (status.IsOk()) {
    body.Set("value", ValueOrNone(std::move(value)));
  } else {
    // The status is const and AddDetails changes its object, so a copy takes the driver's details.
    Status with_driver_info = status;
    with_driver_info.AddDetails(GetDriverInfo());
    auto error = std::make_unique<ostrel::DictionaryValue>();
    error->SetString("message", with_driver_info.message());
    body.Set("value", std::move(error));
  }
  return MakeJsonResponse(200, body);
}

void HttpHandler::OnWebSocketRequest(HttpServer* http_server, int connection_id,
                                     const ostrel::net::HttpServerRequestInfo& request) {
  const WebSocketUpgradeDecision decision = DecideWebSocketUpgrade(request.path, session_connection_map_);
  if (!decision.accept) {
    VLOG(0) << "HttpHandler WebSocketRequest error " << decision.reject_reason;
    SendWebSocketRejectResponse(http_server, connection_id, decision.reject_reason);
    return;
  }
  // Recorded before the handshake is posted, so that a second upgrade for the
  // session handled meanwhile is refused; but only when the handshake will
  // succeed, as a refused one would keep the session's slot while its socket
  // stays open. (One that fails later closes its connection, which frees the
  // slot.)
  if (!ostrel::net::WebSocketHandshakeRefusal(request)) {
    // Both maps are written together: the first finds a session's connection for the next
    // decision, the second finds the session again when a connection closes. The second is keyed
    // by server and number, as two servers may use the same number.
    session_connection_map_[decision.session_id] = connection_id;
    connection_session_map_[{http_server, connection_id}] = decision.session_id;
  }
  // A handshake that will be refused is posted as well, so that AcceptWebSocketUpgrade can send
  // the refusal; the test gets a 500 for a bad key. The server is passed as a raw pointer and has
  // to be alive when the IO thread runs the task.
  io_task_runner_->PostTask(FROM_HERE,
                            ostrel::BindOnce(&HttpServer::AcceptWebSocketUpgrade, http_server, connection_id, request));
}

// The response is composed here and only its sending is posted to the IO thread. The test sees it
// as a 400 with the reason in a header and an empty body.
void HttpHandler::SendWebSocketRejectResponse(HttpServer* http_server, int connection_id, const std::string& message) {
  io_task_runner_->PostTask(FROM_HERE, ostrel::BindOnce(&HttpServer::SendResponseOnConnection, http_server,
                                                        connection_id, MakeWebSocketRejectResponse(message)));
}

// Frees a session's slot when its socket closes. Say the session holds connection 2 of the IPv4
// server and connection 2 of the IPv6 server closes: the key with the IPv6 server is not found,
// and the slot stays taken.
void HttpHandler::OnClose(HttpServer* http_server, int connection_id) {
  // Each listener numbers its connections from 1: only this listener's
  // connection of that number is the session's.
  const auto connection = connection_session_map_.find({http_server, connection_id});
  if (connection == connection_session_map_.end()) return;
  // -1 marks the session as having no socket while its entry stays in the map. This has to come
  // before the erase, which makes the iterator that names the session invalid.
  session_connection_map_[connection->second] = -1;
  connection_session_map_.erase(connection);
}

// PUT counts as POST, so the table needs no rows for it. Case is ignored: "Delete" gives kDelete.
// HandleCommand treats the empty result as a command that does not exist.
std::optional<HttpMethod> CommandMethodOf(std::string_view method) {
  if (ostrel::EqualsCaseInsensitiveASCII(method, "get")) return kGet;
  if (ostrel::EqualsCaseInsensitiveASCII(method, "post") || ostrel::EqualsCaseInsensitiveASCII(method, "put"))
    return kPost;
  if (ostrel::EqualsCaseInsensitiveASCII(method, "delete")) return kDelete;
  return std::nullopt;
}

// One more than the number of slashes: "session/abc/url" has 3 segments, "session/" has 2 and an
// empty path has 1. It allocates nothing, so it is cheap to run on each row, and it must agree
// with the splitting in SplitCommandPath.
size_t CountSegments(std::string_view path) { return std::count(path.begin(), path.end(), '/') + 1; }

// The views point into the caller's text, which must outlive them. SPLIT_WANT_ALL keeps empty
// segments, so "session//url" gives three parts and is not mistaken for "session/url".
std::vector<std::string_view> SplitCommandPath(std::string_view path) {
  return ostrel::SplitStringViews(path, "/", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_ALL);
}

// Splits the path on each call, where HandleCommand splits once and uses the other overload for
// the whole table. An unknown method gives false and leaves the outputs alone.
bool MatchesCommand(const std::string& method, const std::string& path, const CommandMapping& command,
                    std::string* session_id, ostrel::DictionaryValue* out_params) {
  const std::optional<HttpMethod> command_method = CommandMethodOf(method);
  return command_method && MatchesCommand(*command_method, SplitCommandPath(path), command, session_id, out_params);
}

// For GET and "session/abc/element/e1/attribute/title", the row with ":id" and ":name" fits:
// session_id becomes "abc", and the parameters get id "e1" and name "title". On a false result
// out_params is unchanged, but session_id may have been written, which HandleCommand makes use of.
bool MatchesCommand(HttpMethod method, const std::vector<std::string_view>& path_parts, const CommandMapping& command,
                    std::string* session_id, ostrel::DictionaryValue* out_params) {
  // The cheap tests come first, so a row with another method or length is passed over without
  // splitting its pattern.
  if (command.method != method || CountSegments(command.path_pattern) != path_parts.size()) return false;

  const std::vector<std::string_view> command_path_parts = SplitCommandPath(command.path_pattern);
  if (path_parts.size() != command_path_parts.size()) return false;

  ostrel::DictionaryValue params;
  for (size_t i = 0; i < path_parts.size(); ++i) {
    const std::string_view pattern_part = command_path_parts[i];
    // The empty check has to come first, as front() of an empty view is undefined. An empty
    // pattern segment counts as literal text.
    if (pattern_part.empty() || pattern_part.front() != ':') {
      // Literal segments are compared as they were sent, with case and without unescaping, so
      // neither "URL" nor "%75rl" matches "url".
      if (pattern_part != path_parts[i]) return false;
      continue;
    }
    // Unescaping happens after the path was split, so an escaped character in a value cannot add a
    // segment. A name sent as "my%20cookie" arrives as "my cookie".
    std::string value = ostrel::UnescapeURLComponent(path_parts[i]);
    // A percent sign that was written twice counts as one: a value that reads "50%%" at this point
    // becomes "50%".
    ostrel::ReplaceSubstringsAfterOffset(&value, 0, "%%", "%");
    const std::string_view name = pattern_part.substr(1);
    if (name == "sessionId") {
      *session_id = std::move(value);
    } else {
      params.SetKey(name, ostrel::Value(std::move(value)));
    }
  }
  // Parameters are gathered in a local dictionary and handed over only here, so a row that fits
  // halfway leaves none of them behind for the next one.
  out_params->MergeDictionary(&params);
  return true;
}
