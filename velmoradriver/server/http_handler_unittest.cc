/*
 * Sends requests straight into an HttpHandler and checks which row they select, what the command
 * receives and how its result becomes a response. Most tests use a recording handler: its extra
 * rows repeat the expected table, so they take the requests before the built-in rows, note each
 * run and reply with the fixture's `answer_` fields, which are read again on each run. Tests that
 * need live sessions replace the session commands so that sessions run on a fake browser; their
 * replies come from session threads, so SendAndWait() runs the loop until one is there. Such
 * sessions have to be shut down before their handler goes.
 */
#include "velmoradriver/server/http_handler.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/location.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/system/sys_info.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "tests/fakes/fake_browser.h"
#include "tests/fakes/stand_in_session_commands.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/session.h"
#include "velmoradriver/version.h"

namespace {

using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;

// A row serves three uses: it is compared with the real table, turned into a request path by
// ConcretePath(), and installed as a recording row. Its index in the array is its place in the
// matching order.
struct ExpectedRow {
  HttpMethod method;
  const char* pattern;
  // Null for the rows that answer the status directly.
  const char* command_name;
};

// The command table as clients rely on it, in matching order.
constexpr ExpectedRow kExpectedTable[] = {
    {kPost, "session", "InitSession"},
    {kDelete, "session/:sessionId", "Quit"},
    {kGet, "status", nullptr},
    {kGet, "session/:sessionId/timeouts", "GetTimeouts"},
    {kPost, "session/:sessionId/timeouts", "SetTimeouts"},
    {kPost, "session/:sessionId/url", "Navigate"},
    {kGet, "session/:sessionId/url", "GetUrl"},
    {kPost, "session/:sessionId/back", "GoBack"},
    {kPost, "session/:sessionId/forward", "GoForward"},
    {kPost, "session/:sessionId/refresh", "Refresh"},
    {kGet, "session/:sessionId/title", "GetTitle"},
    {kGet, "session/:sessionId/window", "GetWindow"},
    {kDelete, "session/:sessionId/window", "CloseWindow"},
    {kPost, "session/:sessionId/window/new", "NewWindow"},
    {kPost, "session/:sessionId/window", "SwitchToWindow"},
    {kGet, "session/:sessionId/window/handles", "GetWindows"},
    {kPost, "session/:sessionId/frame", "SwitchToFrame"},
    {kPost, "session/:sessionId/frame/parent", "SwitchToParentFrame"},
    {kGet, "session/:sessionId/window/rect", "GetWindowRect"},
    {kPost, "session/:sessionId/window/rect", "SetWindowRect"},
    {kPost, "session/:sessionId/window/maximize", "MaximizeWindow"},
    {kPost, "session/:sessionId/window/minimize", "MinimizeWindow"},
    {kPost, "session/:sessionId/window/fullscreen", "FullscreenWindow"},
    {kGet, "session/:sessionId/element/active", "GetActiveElement"},
    {kPost, "session/:sessionId/element", "FindElement"},
    {kPost, "session/:sessionId/elements", "FindElements"},
    {kPost, "session/:sessionId/element/:id/element", "FindChildElement"},
    {kPost, "session/:sessionId/element/:id/elements", "FindChildElements"},
    {kGet, "session/:sessionId/element/:id/selected", "IsElementSelected"},
    {kGet, "session/:sessionId/element/:id/attribute/:name", "GetElementAttribute"},
    {kGet, "session/:sessionId/element/:id/property/:name", "GetElementProperty"},
    {kGet, "session/:sessionId/element/:id/css/:propertyName", "GetElementCSSProperty"},
    {kGet, "session/:sessionId/element/:id/text", "GetElementText"},
    {kGet, "session/:sessionId/element/:id/name", "GetElementTagName"},
    {kGet, "session/:sessionId/element/:id/rect", "GetElementRect"},
    {kGet, "session/:sessionId/element/:id/enabled", "IsElementEnabled"},
    {kGet, "session/:sessionId/element/:id/computedlabel", "GetComputedLabel"},
    {kGet, "session/:sessionId/element/:id/computedrole", "GetComputedRole"},
    {kPost, "session/:sessionId/element/:id/click", "ClickElement"},
    {kPost, "session/:sessionId/element/:id/clear", "ClearElement"},
    {kPost, "session/:sessionId/element/:id/value", "TypeElement"},
    {kGet, "session/:sessionId/source", "GetSource"},
    {kPost, "session/:sessionId/execute/sync", "ExecuteScript"},
    {kPost, "session/:sessionId/execute/async", "ExecuteAsyncScript"},
    {kGet, "session/:sessionId/cookie", "GetCookies"},
    {kGet, "session/:sessionId/cookie/:name", "GetNamedCookie"},
    {kPost, "session/:sessionId/cookie", "AddCookie"},
    {kDelete, "session/:sessionId/cookie/:name", "DeleteCookie"},
    {kDelete, "session/:sessionId/cookie", "DeleteAllCookies"},
    {kPost, "session/:sessionId/actions", "PerformActions"},
    {kDelete, "session/:sessionId/actions", "ReleaseActions"},
    {kPost, "session/:sessionId/alert/dismiss", "DismissAlert"},
    {kPost, "session/:sessionId/alert/accept", "AcceptAlert"},
    {kGet, "session/:sessionId/alert/text", "GetAlertMessage"},
    {kPost, "session/:sessionId/alert/text", "SetAlertPrompt"},
    {kGet, "session/:sessionId/screenshot", "Screenshot"},
    {kGet, "session/:sessionId/element/:id/screenshot", "ElementScreenshot"},
    {kGet, "session/:sessionId/screenshot/full", "FullPageScreenshot"},
    {kPost, "session/:sessionId/print", "Print"},
    {kGet, "sessions", "GetSessions"},
    {kGet, "session/:sessionId", "GetSessionCapabilities"},
    {kPost, "session/:sessionId/timeouts/implicit_wait", "SetImplicitWait"},
    {kPost, "session/:sessionId/timeouts/async_script", "SetScriptTimeout"},
    {kGet, "session/:sessionId/window_handle", "GetWindow"},
    {kGet, "session/:sessionId/window_handles", "GetWindows"},
    {kPost, "session/:sessionId/execute", "ExecuteScript"},
    {kPost, "session/:sessionId/execute_async", "ExecuteAsyncScript"},
    {kPost, "session/:sessionId/window/:windowHandle/size", "SetWindowSize"},
    {kGet, "session/:sessionId/window/:windowHandle/size", "GetWindowSize"},
    {kPost, "session/:sessionId/window/:windowHandle/position", "SetWindowPosition"},
    {kGet, "session/:sessionId/window/:windowHandle/position", "GetWindowPosition"},
    {kPost, "session/:sessionId/window/:windowHandle/maximize", "MaximizeWindow"},
    {kPost, "session/:sessionId/element/active", "GetActiveElement"},
    {kPost, "session/:sessionId/element/:id/submit", "SubmitElement"},
    {kPost, "session/:sessionId/keys", "Type"},
    {kGet, "session/:sessionId/element/:id/equals/:other", "IsElementEqual"},
    {kGet, "session/:sessionId/element/:id/displayed", "IsElementDisplayed"},
    {kGet, "session/:sessionId/element/:id/location", "GetElementLocation"},
    {kGet, "session/:sessionId/element/:id/location_in_view", "GetElementLocationInView"},
    {kGet, "session/:sessionId/element/:id/size", "GetElementSize"},
    {kGet, "session/:sessionId/alert_text", "GetAlertMessage"},
    {kPost, "session/:sessionId/alert_text", "SetAlertPrompt"},
    {kPost, "session/:sessionId/accept_alert", "AcceptAlert"},
    {kPost, "session/:sessionId/dismiss_alert", "DismissAlert"},
    {kPost, "session/:sessionId/moveto", "MouseMove"},
    {kPost, "session/:sessionId/click", "Click"},
    {kPost, "session/:sessionId/buttondown", "MouseDown"},
    {kPost, "session/:sessionId/buttonup", "MouseUp"},
    {kPost, "session/:sessionId/doubleclick", "DoubleClick"},
    {kPost, "session/:sessionId/touch/click", "Tap"},
    {kPost, "session/:sessionId/touch/down", "TouchDown"},
    {kPost, "session/:sessionId/touch/up", "TouchUp"},
    {kPost, "session/:sessionId/touch/move", "TouchMove"},
    {kPost, "session/:sessionId/touch/scroll", "TouchScroll"},
    {kPost, "session/:sessionId/touch/doubleclick", "TouchDoubleTap"},
    {kPost, "session/:sessionId/touch/longclick", "TouchLongPress"},
    {kPost, "session/:sessionId/touch/flick", "TouchFlick"},
    {kGet, "session/:sessionId/location", "GetGeolocation"},
    {kPost, "session/:sessionId/location", "SetGeolocation"},
    {kGet, "session/:sessionId/local_storage", "GetLocalStorageKeys"},
    {kPost, "session/:sessionId/local_storage", "SetLocalStorageKeys"},
    {kDelete, "session/:sessionId/local_storage", "ClearLocalStorage"},
    {kGet, "session/:sessionId/local_storage/key/:key", "GetLocalStorageItem"},
    {kDelete, "session/:sessionId/local_storage/key/:key", "RemoveLocalStorageItem"},
    {kGet, "session/:sessionId/local_storage/size", "GetLocalStorageSize"},
    {kGet, "session/:sessionId/session_storage", "GetSessionStorageKeys"},
    {kPost, "session/:sessionId/session_storage", "SetSessionStorageItem"},
    {kDelete, "session/:sessionId/session_storage", "ClearSessionStorage"},
    {kGet, "session/:sessionId/session_storage/key/:key", "GetSessionStorageItem"},
    {kDelete, "session/:sessionId/session_storage/key/:key", "RemoveSessionStorageItem"},
    {kGet, "session/:sessionId/session_storage/size", "GetSessionStorageSize"},
    {kPost, "session/:sessionId/log", "GetLog"},
    {kGet, "session/:sessionId/log/types", "GetLogTypes"},
    {kGet, "session/:sessionId/application_cache/status", nullptr},
    {kPost, "session/:sessionId/reporting/generate_test_report", "GenerateTestReport"},
    {kGet, "session/:sessionId/network_connection", "GetNetworkConnection"},
    {kPost, "session/:sessionId/network_connection", "SetNetworkConnection"},
    {kPost, "session/:sessionId/webauthn/authenticator", "AddVirtualAuthenticator"},
    {kDelete, "session/:sessionId/webauthn/authenticator/:authenticatorId", "RemoveVirtualAuthenticator"},
    {kPost, "session/:sessionId/webauthn/authenticator/:authenticatorId/credential", "AddCredential"},
    {kGet, "session/:sessionId/webauthn/authenticator/:authenticatorId/credentials", "GetCredentials"},
    {kDelete, "session/:sessionId/webauthn/authenticator/:authenticatorId/credentials/:credentialId",
     "RemoveCredential"},
    {kDelete, "session/:sessionId/webauthn/authenticator/:authenticatorId/credentials", "RemoveAllCredentials"},
    {kPost, "session/:sessionId/webauthn/authenticator/:authenticatorId/uv", "SetUserVerified"},
    {kPost, "session/:sessionId/permissions", "SetPermission"},
    {kPost, "session/:sessionId/se/log", "GetLog"},
    {kGet, "session/:sessionId/se/log/types", "GetLogTypes"},
    {kPost, "session/:sessionId/file", "UploadFile"},
    {kGet, "session/:sessionId/element/:id/value", "GetElementValue"},
    {kGet, "shutdown", "QuitAll"},
    {kPost, "shutdown", "QuitAll"},
    {kPost, "session/:sessionId/time_zone", "SetTimeZone"},
    {kGet, "session/:sessionId/ostrel/heap_snapshot", "HeapSnapshot"},
    {kGet, "session/:sessionId/ostrel/network_conditions", "GetNetworkConditions"},
    {kPost, "session/:sessionId/ostrel/network_conditions", "SetNetworkConditions"},
    {kDelete, "session/:sessionId/ostrel/network_conditions", "DeleteNetworkConditions"},
    {kPost, "session/:sessionId/ostrel/send_command", "SendCommand"},
    {kPost, "session/:sessionId/tesk/hvx/execute", "ExecuteHVX"},
    {kPost, "session/:sessionId/ostrel/send_command_and_get_result", "SendCommandAndGetResult"},
    {kPost, "session/:sessionId/tesk/page/freeze", "Freeze"},
    {kPost, "session/:sessionId/tesk/page/resume", "Resume"},
    {kPost, "session/:sessionId/tesk/cast/set_sink_to_use", "SetSinkToUse"},
    {kPost, "session/:sessionId/tesk/cast/start_tab_mirroring", "StartTabMirroring"},
    {kPost, "session/:sessionId/tesk/cast/stop_casting", "StopCasting"},
    {kGet, "session/:sessionId/tesk/cast/get_sinks", "GetSinks"},
    {kGet, "session/:sessionId/tesk/cast/get_issue_message", "GetIssueMessage"},
    {kGet, "session/:sessionId/alert", "IsAlertOpen"},
    {kGet, "session/:sessionId/is_loading", "IsLoading"},
    {kPost, "session/:sessionId/ostrel/send_command_from_websocket", "SendCommandFromWebSocket"},
};
// Taken from the array, so a row added above reaches the loops by itself. A built-in table of
// another length then fails the size check before its rows are indexed.
constexpr size_t kRowCount = std::size(kExpectedTable);

// Spells the enumerator the way a request carries it, so that a row of the table can be sent
// through Handle(). The switch has no default, which lets a compiler that checks switches point
// here when HttpMethod gains a value.
const char* MethodName(HttpMethod method) {
  switch (method) {
    case kGet:
      return "GET";
    case kPost:
      return "POST";
    case kDelete:
      return "DELETE";
  }
  // Reached for a value outside the three enumerators; it ends the function with a defined result.
  return "";
}

// A path for a row: "sid" for the session id, "v-<name>" for any other
// parameter.
std::string ConcretePath(const std::string& pattern, ostrel::DictionaryValue* params) {
  // Empty pieces and whitespace are kept, so that joining the pieces again gives a path with as
  // many segments as the pattern. For example "session/:sessionId/element/:id/css/:propertyName"
  // becomes "session/sid/element/v-id/css/v-propertyName", with `id` and `propertyName` set in
  // `params`.
  std::vector<std::string> parts = ostrel::SplitString(pattern, "/", ostrel::KEEP_WHITESPACE, ostrel::SPLIT_WANT_ALL);
  for (std::string& part : parts) {
    // The session id is left out of `params` because the handler hands it to a command as an
    // argument of its own. An entry for it would break the comparison of expected and received
    // parameters.
    if (part == ":sessionId") {
      part = "sid";
    } else if (ostrel::StartsWith(part, ":")) {
      // The name has to be copied out first, since the next line overwrites the segment that it
      // comes from.
      const std::string name = part.substr(1);
      part = "v-" + name;
      params->SetString(name, part);
    }
  }
  return ostrel::JoinString(parts, "/");
}

// What a command was run with.
struct CommandRun {
  // Counted from 0, as in kExpectedTable, while the MethodCase rows and the failure messages count
  // from 1.
  size_t row;
  // A deep copy, as the command gets its parameters by reference and the test looks at them after
  // Handle() has returned.
  std::unique_ptr<ostrel::DictionaryValue> params;
  std::string session_id;
  // Kept so that a test can answer a command after it has returned, even after the handler is
  // destroyed.
  CommandCallback callback;
};

// The tests pass the result through DictionaryValue::From() and check the pointer before they use
// it, so a body that does not parse shows up as a failed expectation.
std::unique_ptr<ostrel::Value> ParseJson(const std::string& json) { return ostrel::JsonReader::Read(json); }

// A request as a client of the driver's default port sends it.
HttpServerRequestInfo MakeRequest(const std::string& method, const std::string& path, const std::string& body) {
  HttpServerRequestInfo request;
  request.method = method;
  request.path = path;
  request.data = body;
  // A new-session request has no session id in its path; its row is expected to receive this host
  // value in the session id's place.
  request.headers["host"] = "127.0.0.1:9515";
  return request;
}

// The one response of a request answered later, on a session thread.
HttpServerResponseInfo SendAndWait(HttpHandler* handler, const std::string& method, const std::string& path,
                                   const std::string& body = std::string()) {
  // Stays empty until the reply comes, so it also tells below whether Handle() has answered
  // already.
  std::optional<HttpServerResponseInfo> response;
  ostrel::RunLoop run_loop;
  // The callback refers to locals of this function. That holds because the function does not
  // return before the reply, and the handler answers a request at most once.
  handler->Handle(MakeRequest(method, path, body),
                  [&response, quit = run_loop.QuitClosure()](std::unique_ptr<HttpServerResponseInfo> r) {
                    // The response is copied because `r` owns it and is destroyed when the
                    // callback returns. The copy has to be stored before quitting, since the
                    // caller reads it once the loop ends.
                    response = *r;
                    quit.Run();
                  });
  // Some replies come inside Handle(), such as the plain 400 for a body that is no dictionary, and
  // then there is nothing to wait for. Otherwise the loop runs until the callback quits it, so a
  // request that gets no answer would wait here without end.
  if (!response) run_loop.Run();
  return *response;
}

// Runs the handler on the test's own thread, with one executor serving as both its IO and its
// command thread. A test first sets `options_`, then calls one of the Make functions, then sends
// requests.
class HttpHandlerTest : public testing::Test {
 protected:
  // `options_` is copied into the handler, so rows and replacements have to be set before this
  // call and later changes do not reach a handler that exists.
  void MakeHandler(const std::string& url_base = "/") {
    options_.url_base = url_base;
    // The new handler is fully built before the assignment destroys the previous one, so for a
    // moment both exist. The quit closure only counts, which lets a test go on after a "shutdown".
    handler_ = std::make_unique<HttpHandler>([this] { ++quit_count_; }, executor_.task_runner(),
                                             executor_.task_runner(), options_);
  }

  // A handler whose every row of the table is taken by one that records its
  // run and, unless answering is switched off, answers `answer_` in
  // `answer_w3c_`.
  void MakeRecordingHandler(const std::string& url_base = "/") {
    // `options_` outlives each handler. Without this, a second call would append another copy of
    // the table, and RoutesEveryRowByItsOwnPattern, which makes one handler per row, would grow it
    // each time.
    options_.extra_rows.clear();
    for (size_t row = 0; row < kRowCount; ++row) {
      // The row index is captured by value, since the loop variable has moved on by the time a
      // request comes. Through `this` the command writes into the fixture, so a handler must not
      // run commands after the fixture is gone.
      options_.extra_rows.push_back({kExpectedTable[row].method, kExpectedTable[row].pattern,
                                     [this, row](const ostrel::DictionaryValue& params, const std::string& session_id,
                                                 const CommandCallback& callback) {
                                       // Recorded before the hook and the answer, so that
                                       // `on_run_` finds its own run in `runs_` and can use the
                                       // stored callback.
                                       runs_.push_back(CommandRun{row, params.DeepCopy(), session_id, callback});
                                       // The hook may change `answer_` or send further requests,
                                       // which run this same code again before the outer command
                                       // goes on.
                                       if (on_run_) on_run_(row);
                                       // Tested after the hook, so a hook that has answered by
                                       // itself clears `answer_` to keep this line from answering
                                       // twice. The value is cloned because the callback takes
                                       // ownership, while `answer_value_` must last for the next
                                       // request.
                                       if (answer_)
                                         callback.Run(*answer_, answer_value_ ? answer_value_->Clone() : nullptr,
                                                      session_id, answer_w3c_);
                                     }});
    }
    MakeHandler(url_base);
  }

  // A handler whose sessions run on the fake browser.
  void MakeHandlerWithFakeSessions() {
    // The configuration is bound now; the session, its parameters and the result pointer come with
    // each run. Only two entries are written here, so replacements that a test has put in before,
    // such as "Navigate", stay in force.
    options_.replaced_session_commands["InitSession"] = ostrel::BindRepeating(&StandInInitSession, FakeBrowserConfig());
    // The leading `true` sets this apart from the "Quit" replacement used further down, which
    // passes false. "Quit" needs no entry here, as these tests end their sessions through
    // "shutdown".
    options_.replaced_session_commands["QuitAll"] =
        [](const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
           std::unique_ptr<ostrel::Value>* value) { return StandInQuit(true, session, params, value); };
    MakeHandler();
  }

  // Quits the sessions and lets the tasks that remove their threads run while
  // the handler is there.
  void EndFakeSessions() {
    // Waiting for the reply lets the session threads finish their quit command first; the tasks
    // which that leaves on this thread are run by the next line.
    SendAndWait(handler_.get(), "GET", "/shutdown");
    ostrel::RunLoop().RunUntilIdle();
  }

  // The id of a new session in the dialect `w3c`.
  std::string CreateSession(bool w3c) {
    // The body alone chooses the dialect: a capabilities request that asks for `w3c` gives a W3C
    // session, an empty dictionary a legacy one.
    const char* capabilities =
        w3c ? R"({"capabilities": {"alwaysMatch": {"tesk:halvexOptions": {"w3c": true}}}})" : "{}";
    std::unique_ptr<ostrel::DictionaryValue> body =
        ostrel::DictionaryValue::From(ParseJson(SendAndWait(handler_.get(), "POST", "/session", capabilities).body()));
    std::string id;
    // A legacy reply has the id at its top level, a W3C reply inside "value". The second lookup
    // therefore runs when the first finds nothing, and a body that is no dictionary leaves the id
    // empty.
    if (body && !body->GetString("sessionId", &id)) body->GetString("value.sessionId", &id);
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value. On failure the test goes on with an empty id.
    EXPECT_FALSE(id.empty());
    return id;
  }

  // The responses the request got.
  std::vector<std::unique_ptr<HttpServerResponseInfo>> Send(const std::string& method, const std::string& path,
                                                            const std::string& body = std::string()) {
    // Shared with the callback, because a command that is left unanswered keeps the callback
    // beyond this call. A reply that comes later then still has a vector to go to, though the
    // caller does not see it.
    auto responses = std::make_shared<std::vector<std::unique_ptr<HttpServerResponseInfo>>>();
    handler_->Handle(MakeRequest(method, path, body), [responses](std::unique_ptr<HttpServerResponseInfo> response) {
      responses->push_back(std::move(response));
    });
    // Takes the replies that came during Handle(). A request answered from a session thread would
    // give an empty result here and needs SendAndWait().
    return std::move(*responses);
  }

  // The one response of a request, checked to be there.
  HttpServerResponseInfo SendOnce(const std::string& method, const std::string& path,
                                  const std::string& body = std::string()) {
    std::vector<std::unique_ptr<HttpServerResponseInfo>> responses = Send(method, path, body);
    EXPECT_EQ(1u, responses.size()) << method << " " << path;
    // EXPECT_EQ does not stop the function, and front() of an empty vector is undefined. A
    // response made with 0 lets the caller's own checks run and fail instead.
    return responses.empty() ? HttpServerResponseInfo(0) : *responses.front();
  }

  // Declared before `handler_`, so it is destroyed after it: members go in reverse order, and the
  // handler holds this executor's task runner.
  ostrel::ThreadTaskExecutor executor_;
  // How often a handler has run its quit closure, summed over the handlers of one test.
  int quit_count_ = 0;
  HttpHandlerOptions options_;
  // Null until a Make function has run; Send() uses it without a check.
  std::unique_ptr<HttpHandler> handler_;
  std::vector<CommandRun> runs_;
  // Called with the 0-based row between recording a run and answering it; unset in tests that need
  // no such step.
  std::function<void(size_t)> on_run_;
  // Empty means that commands record their run and leave the request unanswered.
  std::optional<Status> answer_ = Status(kOk);
  // Null gives the callback a null value; otherwise each run passes on a clone.
  std::unique_ptr<ostrel::Value> answer_value_;
  // The dialect flag that recorded commands hand to the callback: false asks for a legacy reply,
  // true for a W3C one.
  bool answer_w3c_ = false;
};

// Names are compared without regard to letter case and the first match counts. A missing header
// gives an empty string, so a check against "" passes both for an absent header and for an empty
// one.
std::string HeaderValue(const HttpServerResponseInfo& response, const std::string& name) {
  for (const auto& [header, value] : response.headers()) {
    if (ostrel::EqualsCaseInsensitiveASCII(header, name)) return value;
  }
  return std::string();
}

// Plain-text replies carry the bare type, without the charset that the JSON replies have, and the
// whole body is compared.
void ExpectText(const HttpServerResponseInfo& response, int status_code, const std::string& body) {
  EXPECT_EQ(status_code, response.status_code());
  EXPECT_EQ(body, response.body());
  EXPECT_EQ("text/plain", HeaderValue(response, "content-type"));
}

// The "value" of a W3C error reply, checked to have the given status and error.
std::unique_ptr<ostrel::DictionaryValue> ExpectW3CError(const HttpServerResponseInfo& response, int status_code,
                                                        const std::string& error) {
  EXPECT_EQ(status_code, response.status_code());
  std::unique_ptr<ostrel::DictionaryValue> body = ostrel::DictionaryValue::From(ParseJson(response.body()));
  const ostrel::DictionaryValue* value = nullptr;
  // On a body of another shape the failure is recorded and an empty dictionary returned. The
  // result is thus non-null on both paths, and callers use `->` on it without a check.
  if (!body || !body->GetDictionary("value", &value)) {
    ADD_FAILURE() << "not a W3C reply: " << response.body();
    return std::make_unique<ostrel::DictionaryValue>();
  }
  std::string name;
  EXPECT_TRUE(value->GetString("error", &name));
  EXPECT_EQ(error, name);
  EXPECT_TRUE(value->HasKey("stacktrace"));
  // `value` points into `body`, which is destroyed on return, so the caller gets a copy of its
  // own.
  return value->DeepCopy();
}

TEST_F(HttpHandlerTest, CommandTableHasEveryRowInMatchingOrder) {
  // No extra rows are set, so command_table() holds just the built-in ones.
  MakeHandler();
  const std::vector<CommandMapping>& table = handler_->command_table();
  // Fatal, because the loop below indexes both tables up to kRowCount. Only methods and patterns
  // are compared here; the command names are checked through live sessions in
  // EveryRowReachesItsNamedCommand.
  ASSERT_EQ(kRowCount, table.size());
  for (size_t row = 0; row < kRowCount; ++row) {
    EXPECT_EQ(kExpectedTable[row].method, table[row].method) << "row " << row + 1;
    EXPECT_EQ(kExpectedTable[row].pattern, table[row].path_pattern) << "row " << row + 1;
  }
}

// Fails when an earlier row takes a later row's requests. Parameters are filled with "v-" values
// that equal no literal segment, so "session/sid/cookie/v-name" can fit the cookie row only
// through its parameter.
TEST_F(HttpHandlerTest, RoutesEveryRowByItsOwnPattern) {
  for (size_t row = 0; row < kRowCount; ++row) {
    // A fresh handler each time: the "shutdown" rows stop the one that ran them.
    MakeRecordingHandler();
    runs_.clear();
    ostrel::DictionaryValue expected_params;
    const std::string path = ConcretePath(kExpectedTable[row].pattern, &expected_params);
    // No body is sent, so the parameters that the command receives come from the path alone and
    // can be compared as a whole.
    SendOnce(MethodName(kExpectedTable[row].method), "/" + path);

    ASSERT_EQ(1u, runs_.size()) << path;
    EXPECT_EQ(row, runs_[0].row) << path;
    EXPECT_EQ(expected_params, *runs_[0].params) << path;
    const bool new_session = row == 0;
    // There are three cases: row 0 gets the host header, "session/sid/url" gives "sid", and paths
    // without a session give "". The slash in the prefix matters, as "sessions" would otherwise
    // count as a session's path.
    const std::string expected_session_id = new_session                            ? "127.0.0.1:9515"
                                            : ostrel::StartsWith(path, "session/") ? "sid"
                                                                                   : "";
    EXPECT_EQ(expected_session_id, runs_[0].session_id) << path;
  }
}

// Records the name of every command its session runs.
class CommandNameRecorder : public CommandListener {
 public:
  // The list is shared because the session owns this listener, while the test goes on reading the
  // names from its own thread.
  explicit CommandNameRecorder(std::shared_ptr<std::vector<std::string>> names) : names_(std::move(names)) {}

  // Called on the way into a command. The test reads the list after the command's reply has
  // arrived, so the two threads do not use it at the same moment.
  Status BeforeCommand(const std::string& command_name) override {
    names_->push_back(command_name);
    return Status(kOk);
  }

 private:
  const std::shared_ptr<std::vector<std::string>> names_;
};

// Every row reaches the command it names: each runs in a session whose
// listener records the names of the commands it runs. The session is legacy,
// so that the legacy-only rows run too.
TEST(HttpHandlerCommandNameTest, EveryRowReachesItsNamedCommand) {
  auto names = std::make_shared<std::vector<std::string>>();
  SessionCommandReplacements stand_ins;
  stand_ins["InitSession"] = [names](const InitSessionParams& init_params, Session* session,
                                     const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
    // Added by hand: the listener joins the session on the next line, during this very command,
    // and so cannot report it.
    names->push_back("InitSession");
    session->command_listeners.push_back(std::make_unique<CommandNameRecorder>(names));
    return StandInInitSession(FakeBrowserConfig(), init_params, session, params, value);
  };
  stand_ins["Quit"] = [](const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
                         std::unique_ptr<ostrel::Value>* value) { return StandInQuit(false, session, params, value); };
  // Differs from "Quit" in the first argument alone. Both replacements are needed here, since the
  // table has a row for each and both are run.
  stand_ins["QuitAll"] = [](const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
                            std::unique_ptr<ostrel::Value>* value) {
    return StandInQuit(true, session, params, value);
  };

  for (const ExpectedRow& row : kExpectedTable) {
    SCOPED_TRACE(row.pattern);
    // Each row gets a command thread of its own: the threads of ended sessions
    // are removed by tasks that must not outlive their handler.
    ostrel::ThreadTaskExecutor executor;
    HttpHandlerOptions options;
    options.replaced_session_commands = stand_ins;
    // The quit closure does nothing, as each loop that runs here belongs to a SendAndWait() call,
    // which ends it on its reply.
    HttpHandler handler([] {}, executor.task_runner(), executor.task_runner(), std::move(options));
    // Drops what the previous row left, such as the "QuitAll" of the shutdown that ended its
    // sessions.
    names->clear();
    std::unique_ptr<ostrel::DictionaryValue> created =
        ostrel::DictionaryValue::From(ParseJson(SendAndWait(&handler, "POST", "/session", "{}").body()));
    std::string id;
    ASSERT_TRUE(created && created->GetString("sessionId", &id));
    EXPECT_EQ(std::vector<std::string>{"InitSession"}, *names);
    // Creating the session above has already tested this row, so what remains is to end that
    // session before its handler is destroyed.
    if (row.method == kPost && std::string(row.pattern) == "session") {
      SendAndWait(&handler, "GET", "/shutdown");
      continue;
    }

    // Removes "InitSession", so that the comparison below sees just the row's own command.
    names->clear();
    ostrel::DictionaryValue params;
    std::string path = "/" + ConcretePath(row.pattern, &params);
    // Puts the real id in the place of the "sid" that ConcretePath() writes. Paths without a
    // session, such as "/status" or "/sessions", do not contain the searched text and stay as they
    // are.
    ostrel::ReplaceFirstSubstringAfterOffset(&path, 0, "/session/sid", "/session/" + id);
    // POST rows are sent without a body, which a legacy session accepts. The command may well fail
    // for lack of parameters; its name is recorded all the same, and nothing else is compared.
    const HttpServerResponseInfo response = SendAndWait(&handler, MethodName(row.method), path);
    if (row.command_name) {
      // The whole list is compared, so a row that ran a second command as well would fail too.
      EXPECT_EQ(std::vector<std::string>{row.command_name}, *names);
    } else {
      // These rows name no command, so the reply itself is the evidence: a status answer has
      // "ready" in its value.
      std::unique_ptr<ostrel::DictionaryValue> body = ostrel::DictionaryValue::From(ParseJson(response.body()));
      ASSERT_TRUE(body);
      EXPECT_TRUE(body->FindPath("value.ready"));
    }
    // A handler that has been shut down answers nothing more, so a second "shutdown" after that
    // row would leave SendAndWait() waiting for ever.
    if (std::string(row.pattern) != "shutdown") SendAndWait(&handler, "GET", "/shutdown");
  }
}

// One request line with the row it should select.
struct MethodCase {
  const char* method;
  const char* path;
  // The 1-based row expected to run, or 0 for the plain-text 404.
  size_t row;
  // Compared only when a row is expected; the 404 cases leave it empty.
  const char* session_id;
};

TEST_F(HttpHandlerTest, MatchesMethodsAndPaths) {
  // The cases cover the edges of matching. Methods ignore letter case and PUT selects POST rows;
  // the query is cut off first, so "/session/sid/url?a=b/c" is matched as "session/sid/url"; ids
  // are unescaped, with "x%%y" giving "x%y". A trailing or doubled slash adds an empty segment,
  // and then no row fits.
  const MethodCase cases[] = {
      {"PUT", "/session", 1, "127.0.0.1:9515"},
      {"pOsT", "/session/sid/url", 6, "sid"},
      {"put", "/session/sid/url", 6, "sid"},
      {"get", "/status", 3, ""},
      {"GET", "/status?verbose=1", 3, ""},
      {"GET", "/session/sid/url?a=b/c", 7, "sid"},
      {"GET", "/session/anything/application_cache/status", 114, "anything"},
      {"GET", "/session/sid/window/handles", 16, "sid"},
      {"POST", "/session/sid/element/active", 73, "sid"},
      {"GET", "/session/a%20b/url", 7, "a b"},
      {"GET", "/session/x%%y/url", 7, "x%y"},
      {"GET", "/session/%C3%A9/url", 7, "\xC3\xA9"},
      // Not UTF-8: each byte is one Latin-1 character.
      {"GET", "/session/%E9/url", 7, "\xC3\xA9"},
      {"HEAD", "/status", 0, ""},
      {"OPTIONS", "/status", 0, ""},
      {"PUT", "/status", 0, ""},
      {"DELETE", "/shutdown", 0, ""},
      {"POST", "/session/abc/url/", 0, ""},
      {"GET", "/session//abc/url", 0, ""},
      {"GET", "/", 0, ""},
  };
  MakeRecordingHandler();
  for (const MethodCase& c : cases) {
    runs_.clear();
    const HttpServerResponseInfo response = SendOnce(c.method, c.path);
    if (c.row == 0) {
      EXPECT_TRUE(runs_.empty()) << c.method << " " << c.path;
      // The message repeats the path without its leading slash and query: "/session/abc/url/"
      // gives "unknown command: session/abc/url/". Without a '?', find() returns npos and substr()
      // keeps the whole text.
      const std::string path = std::string(c.path).substr(1);
      ExpectText(response, 404, "unknown command: " + path.substr(0, path.find('?')));
      continue;
    }
    ASSERT_EQ(1u, runs_.size()) << c.method << " " << c.path;
    // The table above counts rows from 1, `runs_` from 0: case row 7 has to match index 6.
    EXPECT_EQ(c.row - 1, runs_[0].row) << c.method << " " << c.path;
    EXPECT_EQ(c.session_id, runs_[0].session_id) << c.method << " " << c.path;
  }
}

TEST_F(HttpHandlerTest, BodyEntriesOverridePathParameters) {
  MakeRecordingHandler();
  // The path says "e2" and the body "e1" for the same parameter; the command has to see "e1". The
  // session id comes from the path and is not touched by the body.
  SendOnce("POST", "/session/abc/element/e2/click", R"({"id":"e1","extra":{"a":1}})");
  ASSERT_EQ(1u, runs_.size());
  std::string id;
  EXPECT_TRUE(runs_[0].params->GetString("id", &id));
  EXPECT_EQ("e1", id);
  EXPECT_TRUE(runs_[0].params->FindPath("extra.a"));
  EXPECT_EQ("abc", runs_[0].session_id);
}

// The base is compared with regard to letter case, and a path outside it gets a 400 before any row
// is looked at. A path inside it that fits no row gets a 404.
TEST_F(HttpHandlerTest, RefusesPathsOutsideTheUrlBase) {
  MakeRecordingHandler("/wd/hub/");
  ExpectText(SendOnce("GET", "/status"), 400, "unhandled request");
  ExpectText(SendOnce("GET", "/WD/hub/status"), 400, "unhandled request");
  EXPECT_TRUE(runs_.empty());

  SendOnce("GET", "/wd/hub/status");
  ASSERT_EQ(1u, runs_.size());
  // Index 2 is the "status" row, which shows that the base was removed before matching.
  EXPECT_EQ(2u, runs_[0].row);
  // Nothing is left of the path after the base, so the message ends right after its colon and
  // space.
  ExpectText(SendOnce("GET", "/wd/hub/"), 404, "unknown command: ");
}

struct BodyCase {
  const char* body;
  // A key of the test's `ids` map, not an id: real session ids are known only once the sessions
  // exist.
  const char* session;
  // What happens: the command runs, or plain text 400, or the W3C 400.
  enum { kRuns, kText400, kW3C400 } outcome;
};

TEST_F(HttpHandlerTest, AnswersBodiesThatAreNoDictionary) {
  // An empty body is accepted except in a W3C session; text that is not a JSON dictionary is
  // refused for each kind of session. An unknown id is treated like a legacy session, as it
  // belongs to no live W3C one.
  const BodyCase cases[] = {
      {"", "legacy", BodyCase::kRuns},          {"", "w3c", BodyCase::kW3C400},
      {"", "unknown", BodyCase::kRuns},         {"[1, 2]", "legacy", BodyCase::kText400},
      {"[1, 2]", "w3c", BodyCase::kW3C400},     {"[1, 2]", "unknown", BodyCase::kText400},
      {"{oops", "legacy", BodyCase::kText400},  {"{oops", "w3c", BodyCase::kW3C400},
      {"{oops", "unknown", BodyCase::kText400}, {R"({"url":"about:blank"})", "w3c", BodyCase::kRuns},
  };
  // Atomic, because the commands add to it on session threads while the test reads it on its own.
  std::atomic<int> runs{0};
  const SessionCommandReplacement counting = [&runs](const InitSessionParams&, Session*, const ostrel::DictionaryValue&,
                                                     std::unique_ptr<ostrel::Value>*) {
    ++runs;
    return Status(kOk);
  };
  // Set before the handler is made, since a handler takes its replacements when it is constructed.
  options_.replaced_session_commands["Navigate"] = counting;
  options_.replaced_session_commands["GetUrl"] = counting;
  MakeHandlerWithFakeSessions();
  const std::map<std::string, std::string> ids = {
      {"legacy", CreateSession(false)}, {"w3c", CreateSession(true)}, {"unknown", "unknown"}};
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(std::string(c.session) + " session, body '" + c.body + "'");
    // Each case compares the growth of the counter, so the runs of earlier cases do not matter.
    const int runs_before = runs;
    const HttpServerResponseInfo response =
        SendAndWait(handler_.get(), "POST", "/session/" + ids.at(c.session) + "/url", c.body);
    switch (c.outcome) {
      case BodyCase::kRuns:
        // Just "not 400", because the accepted cases differ in status: an existing session answers
        // the counted command, while the unknown one gets an error for its id.
        EXPECT_NE(400, response.status_code());
        // A command of no session is answered without running.
        EXPECT_EQ(runs_before + (std::string(c.session) == "unknown" ? 0 : 1), runs.load());
        break;
      case BodyCase::kText400:
        EXPECT_EQ(runs_before, runs.load());
        ExpectText(response, 400, "missing command parameters");
        break;
      case BodyCase::kW3C400: {
        EXPECT_EQ(runs_before, runs.load());
        std::string message;
        // The dictionary is a temporary that lives to the end of this statement; the message is
        // copied out before it goes.
        ExpectW3CError(response, 400, "invalid argument")->GetString("message", &message);
        // The text before the colon is the name of the status code, the rest is the detail, which
        // equals the plain-text body of the other dialect.
        EXPECT_EQ("invalid argument: missing command parameters", message);
        break;
      }
    }
  }
  // Only POST needs a body in a W3C session.
  const int runs_before = runs;
  // "GetUrl" is replaced by the same counter, so one more run shows that a GET without a body
  // reached its command in the W3C session.
  SendAndWait(handler_.get(), "GET", "/session/" + ids.at("w3c") + "/url");
  EXPECT_EQ(runs_before + 1, runs.load());
  EndFakeSessions();
}

TEST_F(HttpHandlerTest, UnknownCommandOfAW3CSessionGetsTheW3CReply) {
  MakeHandlerWithFakeSessions();
  const std::string w3c = CreateSession(true);
  const std::string legacy = CreateSession(false);
  std::string message;
  // SendOnce() is enough although the session is live: no command runs for an unmatched path, so
  // the reply comes inside Handle().
  ExpectW3CError(SendOnce("GET", "/session/" + w3c + "/nonsense"), 404, "unknown command")
      ->GetString("message", &message);
  // The words appear twice because the code's name is put before a detail that itself starts with
  // "unknown command: ", the same detail that the plain replies below consist of.
  EXPECT_EQ("unknown command: unknown command: session/" + w3c + "/nonsense", message);

  ExpectText(SendOnce("GET", "/session/" + legacy + "/nonsense"), 404,
             "unknown command: session/" + legacy + "/nonsense");
  // An id without a live session has no W3C dialect to answer in, so it gets the plain text.
  ExpectText(SendOnce("GET", "/session/gone/nonsense"), 404, "unknown command: session/gone/nonsense");
  EndFakeSessions();
}

// A command's result code and the HTTP status that its W3C reply should have.
struct HttpStatusCase {
  StatusCode code;
  int http_status;
};

TEST_F(HttpHandlerTest, W3CRepliesCarryTheHttpStatusOfTheirCode) {
  const HttpStatusCase cases[] = {
      {kOk, 200},
      {kInvalidSessionId, 404},
      {kNoSuchElement, 404},
      {kNoSuchFrame, 404},
      {kUnknownCommand, 404},
      {kStaleElementReference, 404},
      {kNoSuchWindow, 404},
      {kNoSuchAlert, 404},
      {kNoSuchCookie, 404},
      {kTargetFrameDetached, 404},
      {kElementNotVisible, 400},
      {kInvalidElementState, 400},
      {kInvalidSelectorLegacy, 400},
      {kInvalidCookieDomain, 400},
      {kInvalidSelector, 400},
      {kElementNotInteractable, 400},
      {kInvalidArgument, 400},
      {kElementClickIntercepted, 400},
      {kNoSuchExecutionContext, 400},
      {kUnknownError, 500},
      {kJavaScriptError, 500},
      {kTimeout, 500},
      {kUnableToSetCookie, 500},
      {kUnexpectedAlertOpen, 500},
      {kScriptTimeout, 500},
      {kSessionNotCreated, 500},
      {kMoveTargetOutOfBounds, 500},
      {kBrowserNotReachable, 500},
      {kDisconnected, 500},
      {kTabCrashed, 500},
      {kUnsupportedOperation, 500},
  };
  MakeRecordingHandler();
  answer_w3c_ = true;
  for (const HttpStatusCase& c : cases) {
    // One handler serves the whole table, as the recording rows read `answer_` anew for each
    // request. The two headers are expected on errors as well as on success.
    answer_ = Status(c.code);
    const HttpServerResponseInfo response = SendOnce("GET", "/session/sid/url");
    EXPECT_EQ(c.http_status, response.status_code()) << StatusCodeToString(c.code);
    EXPECT_EQ("no-cache", HeaderValue(response, "cache-control"));
    EXPECT_EQ("application/json; charset=utf-8", HeaderValue(response, "content-type"));
  }
}

TEST_F(HttpHandlerTest, ShapesW3CReplies) {
  MakeRecordingHandler();
  answer_w3c_ = true;
  // A double with a whole value is written without a fraction: 3.0 becomes 3.
  answer_value_ = std::make_unique<ostrel::Value>(3.0);
  EXPECT_EQ(R"({"value":3})", SendOnce("GET", "/session/sid/url").body());
  answer_value_.reset();
  // A command without a value still gives the "value" key, with an explicit null.
  EXPECT_EQ(R"({"value":null})", SendOnce("GET", "/session/sid/url").body());

  answer_ = Status(kNoSuchElement, "gone");
  // Set to show that a value returned next to an error does not reach the client. The size check
  // at the end allows for "error", "message" and "stacktrace" and nothing else.
  answer_value_ = std::make_unique<ostrel::Value>("dropped");
  std::unique_ptr<ostrel::DictionaryValue> error =
      ExpectW3CError(SendOnce("GET", "/session/sid/url"), 404, "no such element");
  std::string message, stacktrace;
  EXPECT_TRUE(error->GetString("message", &message));
  EXPECT_EQ("no such element: gone", message);
  EXPECT_TRUE(error->GetString("stacktrace", &stacktrace));
  EXPECT_EQ(answer_->stack_trace(), stacktrace);
  EXPECT_EQ(3u, error->size());
}

// The detail of an alert error, and the text that the client should find under "data".
struct AlertCase {
  const char* details;
  const char* text;
};

TEST_F(HttpHandlerTest, MovesTheAlertTextIntoW3CData) {
  // The text runs from behind the first colon and its space to the last closing brace, so "{Alert
  // text : a: {b}}" gives "a: {b}". Without a colon, or with nothing after it, the opening brace
  // stays: "{a:}" gives "{a:". Without braces the text is empty, and when no closing brace follows
  // the opening one it runs to the end.
  const AlertCase cases[] = {
      {"{Alert text : Are you sure?}", "Are you sure?"},
      {"{Alert text : a: {b}}", "a: {b}"},
      {"no dialog text", ""},
      {"{no colon}", "{no colon"},
      {"{a:}", "{a:"},
      {"} then {Alert text : to the end", "to the end"},
  };
  MakeRecordingHandler();
  answer_w3c_ = true;
  for (const AlertCase& c : cases) {
    answer_ = Status(kUnexpectedAlertOpen, c.details);
    std::string text;
    // The lookup has to succeed even where the expected text is empty, so the key must be there in
    // each case.
    EXPECT_TRUE(ExpectW3CError(SendOnce("GET", "/session/sid/url"), 500, "unexpected alert open")
                    ->GetString("data.text", &text))
        << c.details;
    EXPECT_EQ(c.text, text) << c.details;
  }
}

TEST_F(HttpHandlerTest, ShapesLegacyReplies) {
  MakeRecordingHandler();
  answer_value_ = std::make_unique<ostrel::Value>(2.0);
  HttpServerResponseInfo response = SendOnce("GET", "/session/sid/url");
  EXPECT_EQ(200, response.status_code());
  // The body is compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(R"({"sessionId":"sid","status":0,"value":2})", response.body());
  // HeaderValue() gives "" for a missing header: unlike W3C replies, a legacy one sets no cache
  // control.
  EXPECT_EQ("", HeaderValue(response, "cache-control"));
  EXPECT_EQ("application/json; charset=utf-8", HeaderValue(response, "content-type"));

  answer_ = Status(kNoSuchWindow, "closed");
  response = SendOnce("GET", "/session/sid/url");
  // A legacy reply reports a command's failure in the body's "status" number, while the HTTP
  // status stays 200.
  EXPECT_EQ(200, response.status_code());
  std::unique_ptr<ostrel::DictionaryValue> body = ostrel::DictionaryValue::From(ParseJson(response.body()));
  ASSERT_TRUE(body);
  int status = 0;
  EXPECT_TRUE(body->GetInteger("status", &status));
  EXPECT_EQ(kNoSuchWindow, status);
  const ostrel::DictionaryValue* value = nullptr;
  ASSERT_TRUE(body->GetDictionary("value", &value));
  // `answer_value_` still holds 2.0 here. A "value" with one entry shows that the error's message
  // has taken its place.
  EXPECT_EQ(1u, value->size());
  std::string message;
  EXPECT_TRUE(value->GetString("message", &message));
  // The driver's version and the platform follow on a second line. The expected text is built from
  // the running system, so the test does not depend on the machine.
  EXPECT_EQ("no such window: closed\n  (Driver info: velmoradriver=" + std::string(kVelmoraDriverVersion) +
                ",platform=" + ostrel::SysInfo::OperatingSystemName() + " " +
                ostrel::SysInfo::OperatingSystemVersion() + " " + ostrel::SysInfo::OperatingSystemArchitecture() + ")",
            message);

  answer_ = Status(kUnknownCommand);
  // An unknown-command result from a command that did run is a plain 501, unlike the 404 for a
  // path that fits no row. The query is left out of the message.
  ExpectText(SendOnce("GET", "/session/sid/url?x=1"), 501, "unimplemented command: session/sid/url");
}

// Decision: an unknown session has no dialect, so its reply is read as the
// error by both.
TEST_F(HttpHandlerTest, AnswersAnUnknownSessionInBothDialects) {
  MakeRecordingHandler();
  // The same reply is expected whichever dialect flag the command passes on.
  for (const bool w3c : {false, true}) {
    answer_w3c_ = w3c;
    answer_ = Status(kInvalidSessionId);
    answer_value_ = std::make_unique<ostrel::Value>("dropped");
    const HttpServerResponseInfo response = SendOnce("GET", "/session/gone/url");
    std::string message;
    EXPECT_TRUE(ExpectW3CError(response, 404, "invalid session id")->GetString("message", &message));
    EXPECT_EQ("invalid session id", message);
    EXPECT_EQ("no-cache", HeaderValue(response, "cache-control"));
    // Next to the W3C "value", the top level repeats the error for legacy readers: the numeric
    // status, the requested id, and the error and message once more.
    const std::unique_ptr<ostrel::DictionaryValue> body = ostrel::DictionaryValue::From(ParseJson(response.body()));
    ASSERT_TRUE(body);
    int status = 0;
    std::string session_id;
    EXPECT_TRUE(body->GetInteger("status", &status));
    EXPECT_EQ(kInvalidSessionId, status);
    EXPECT_TRUE(body->GetString("sessionId", &session_id));
    EXPECT_EQ("gone", session_id);
    std::string error;
    EXPECT_TRUE(body->GetString("error", &error));
    EXPECT_EQ("invalid session id", error);
    EXPECT_TRUE(body->GetString("message", &message));
    EXPECT_EQ("invalid session id", message);
  }
}

TEST_F(HttpHandlerTest, DropsRepliesThatComeAfterTheHandler) {
  MakeRecordingHandler();
  // Leaves the command unanswered, so that its callback is still open when the handler goes.
  answer_.reset();
  HttpServerRequestInfo request;
  request.method = "GET";
  request.path = "/session/sid/url";
  int sent = 0;
  handler_->Handle(request, [&sent](std::unique_ptr<HttpServerResponseInfo>) { ++sent; });
  ASSERT_EQ(1u, runs_.size());
  // The callback is used after the handler that made it is destroyed. Running it then must do
  // nothing, which the count of 0 below confirms.
  const CommandCallback late_reply = runs_[0].callback;
  handler_.reset();
  late_reply.Run(Status(kOk), nullptr, "sid", false);
  EXPECT_EQ(0, sent);
}

// Decision: the quit closure runs once, also when a second "shutdown" is
// answered while the first one still waits for the sessions.
TEST_F(HttpHandlerTest, QuitsOnceForNestedShutdowns) {
  MakeRecordingHandler();
  std::vector<std::unique_ptr<HttpServerResponseInfo>> nested_responses;
  answer_.reset();
  on_run_ = [&](size_t /*row*/) {
    // True for the first shutdown alone: when the nested one gets here there are two runs, so it
    // passes through and is answered from `answer_`.
    if (runs_.size() == 1) {
      // The first shutdown waits; meanwhile the second arrives and is answered.
      answer_ = Status(kOk);
      nested_responses = Send("POST", "/shutdown", "{}");
      // The second shutdown's answer has already run the quit closure, before the first one is
      // answered.
      EXPECT_EQ(1, quit_count_);
      // Cleared again because the recording row tests `answer_` after this hook returns; otherwise
      // the first shutdown would be answered there once more.
      answer_.reset();
      // The first client still gets its reply, though the quit closure has been used up by the
      // second.
      runs_[0].callback.Run(Status(kOk), nullptr, "", false);
    }
  };
  EXPECT_EQ(1u, Send("GET", "/shutdown").size());
  EXPECT_EQ(1u, nested_responses.size());
  EXPECT_EQ(1, quit_count_);
  // After a shutdown the handler drops requests without a reply, so the list is empty rather than
  // holding an error.
  EXPECT_TRUE(Send("GET", "/status").empty());
}

// The checks a client makes with the driver running: status, an unknown
// path, and a shutdown answered before the command loop ends.
TEST_F(HttpHandlerTest, ServesUntilShutdownInTheCommandLoop) {
  ostrel::RunLoop run_loop;
  // The handler's quit closure ends this very loop, and default options leave the built-in rows to
  // answer.
  handler_ = std::make_unique<HttpHandler>(run_loop.QuitClosure(), executor_.task_runner(), executor_.task_runner(),
                                           HttpHandlerOptions());
  std::vector<HttpServerResponseInfo> responses;
  for (const char* path : {"/status", "/no/such/command", "/shutdown", "/status"}) {
    // The tasks wait in order until the loop runs, so `path` is captured by value. The other
    // captures are references to locals that outlive the loop.
    executor_.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([&, path] {
                                        for (auto& response : Send("GET", path)) responses.push_back(*response);
                                      }));
  }
  run_loop.Run();

  // Four requests are posted but three answers expected, as the last "/status" comes after the
  // shutdown. The check is fatal because the lines below index the list.
  ASSERT_EQ(3u, responses.size());
  EXPECT_EQ(200, responses[0].status_code());
  std::unique_ptr<ostrel::DictionaryValue> status = ostrel::DictionaryValue::From(ParseJson(responses[0].body()));
  ASSERT_TRUE(status);
  // Without a session the status reply has the legacy shape, with these three keys at the top
  // level.
  EXPECT_TRUE(status->HasKey("sessionId"));
  EXPECT_TRUE(status->HasKey("status"));
  EXPECT_TRUE(status->HasKey("value"));
  ExpectText(responses[1], 404, "unknown command: no/such/command");
  EXPECT_EQ(200, responses[2].status_code());
}

TEST(MatchesCommandTest, KeepsTheSessionIdOfARowThatFailsLater) {
  // The command is left empty, since matching looks at the method and the pattern and runs
  // nothing.
  const CommandMapping row{kGet, "session/:sessionId/url", Command()};
  std::string session_id;
  ostrel::DictionaryValue params;
  // "title" fails against "url" in the third segment, after the second has already given the id. A
  // request such as "session/<id>/nonsense" is answered in its session's dialect, for which the id
  // is needed although no row fits.
  EXPECT_FALSE(MatchesCommand("GET", "session/abc/title", row, &session_id, &params));
  EXPECT_EQ("abc", session_id);
  EXPECT_TRUE(params.empty());

  const CommandMapping element_row{kGet, "session/:sessionId/element/:id/attribute/:name", Command()};
  // Spaces around a parameter are trimmed. The path is split before it is unescaped, so "a%2Fb"
  // stays one segment and becomes "a/b" instead of adding a segment that would break the match.
  EXPECT_TRUE(MatchesCommand("GET", "session/s/element/ e1 /attribute/a%2Fb", element_row, &session_id, &params));
  // The "abc" left by the failed match is overwritten.
  EXPECT_EQ("s", session_id);
  std::string id, name;
  EXPECT_TRUE(params.GetString("id", &id));
  EXPECT_EQ("e1", id);
  EXPECT_TRUE(params.GetString("name", &name));
  EXPECT_EQ("a/b", name);
}

}  // namespace
