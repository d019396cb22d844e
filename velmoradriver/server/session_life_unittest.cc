// Whole session lives through the command table: real session threads, with
// stand-ins for the session handlers, so that no browser is needed.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "tests/fakes/fake_browser.h"
#include "tests/fakes/stand_in_session_commands.h"
#include "velmoradriver/server/http_handler.h"
#include "velmoradriver/session.h"

namespace {

using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;
using testing::HasSubstr;

// Sent as the host header of each request; the WebSocket URL in a new session's reply is expected
// to be built from it.
constexpr char kHost[] = "127.0.0.1:9515";
constexpr char kLegacySession[] = R"({"desiredCapabilities": {}})";
constexpr char kW3CSession[] = R"({"capabilities": {"alwaysMatch": {"tesk:halvexOptions": {"w3c": true}}}})";
// Asks for a WebSocket without the w3c option, so the reply still has its sessionId at the top
// level, where the tests read it.
constexpr char kWebSocketSession[] = R"({"capabilities": {"alwaysMatch": {"webSocketUrl": true}}})";

// Keeps the tasks posted to the IO thread without running them, noting which
// function posted each.
class RecordingTaskRunner : public ostrel::SingleThreadTaskRunner {
 public:
  // Returns true as if the task had been queued to run. The tasks are only ever added to, so
  // whatever they bind lives as long as this runner. The lock lets threads other than the test's
  // post here.
  bool PostDelayedTask(const ostrel::Location& from_here, ostrel::OnceClosure task,
                       ostrel::TimeDelta /*delay*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_from_.push_back(from_here.function_name);
    tasks_.push_back(std::move(task));
    return true;
  }
  // Tells a caller that asks that it is on some other thread, whichever thread it is on.
  bool RunsTasksInCurrentSequence() const override { return false; }

  // Hands over the names and leaves the list empty, so each call returns just the posts since the
  // one before. The tasks themselves stay held.
  std::vector<std::string> TakePostedFrom() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(posted_from_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> posted_from_;
  std::vector<ostrel::OnceClosure> tasks_;
};

// Fits a handler of three arguments to the replacement signature by dropping the
// InitSessionParams. The lambda holds the function pointer by value, so it can outlive this call.
SessionCommandReplacement IgnoringInitParams(Status (*handler)(Session*, const ostrel::DictionaryValue&,
                                                               std::unique_ptr<ostrel::Value>*)) {
  return [handler](const InitSessionParams&, Session* session, const ostrel::DictionaryValue& params,
                   std::unique_ptr<ostrel::Value>* value) { return handler(session, params, value); };
}

// Fixes the first argument of StandInQuit to false for "Quit"; the function below fixes it to true
// for "QuitAll". Both then fit IgnoringInitParams.
Status QuitNotDetached(Session* session, const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value) {
  return StandInQuit(false, session, params, value);
}

Status QuitAllowingDetach(Session* session, const ostrel::DictionaryValue& params,
                          std::unique_ptr<ostrel::Value>* value) {
  return StandInQuit(true, session, params, value);
}

// Never returns null: a body that is not a JSON object fails the test and comes back as an empty
// dictionary, so callers can use the result without a check.
std::unique_ptr<ostrel::DictionaryValue> ParseBody(const HttpServerResponseInfo& response) {
  std::unique_ptr<ostrel::DictionaryValue> body =
      ostrel::DictionaryValue::From(ostrel::JsonReader::Read(response.body()));
  EXPECT_TRUE(body) << response.body();
  return body ? std::move(body) : std::make_unique<ostrel::DictionaryValue>();
}

// Stays at -1 when the body has no integer status, so a missing status cannot pass for the 0 of
// success.
int LegacyStatus(const HttpServerResponseInfo& response) {
  int status = -1;
  EXPECT_TRUE(ParseBody(response)->GetInteger("status", &status)) << response.body();
  return status;
}

class SessionLifeTest : public testing::Test {
 protected:
  SessionLifeTest() { browser_config_.quit_calls = &quit_calls_; }

  // Runs before the members are destroyed, so the handler and the executor can still serve the
  // shutdown. After a shutdown nothing is answered, and a second one would wait out the 30 seconds
  // in SendAll; quit_count_ prevents that.
  ~SessionLifeTest() override {
    // Sessions still open would outlive their threads.
    if (handler_ && quit_count_ == 0) Send("GET", url_base_ + "shutdown");
  }

  // Call it after filling stand_ins_: the map is copied into the options here, so later changes do
  // not reach the handler. `url_base` must end with "/", because the destructor appends "shutdown"
  // to it directly.
  void MakeHandler(const std::string& url_base = "/") {
    url_base_ = url_base;
    // A test may have put its own in place first.
    stand_ins_.try_emplace("InitSession", ostrel::BindRepeating(&StandInInitSession, browser_config_));
    stand_ins_.try_emplace("Quit", IgnoringInitParams(&QuitNotDetached));
    stand_ins_.try_emplace("QuitAll", IgnoringInitParams(&QuitAllowingDetach));
    stand_ins_.try_emplace("GetSessions", IgnoringInitParams(&StandInGetSessionCapabilities));
    HttpHandlerOptions options;
    options.url_base = url_base;
    options.replaced_session_commands = stand_ins_;
    // The quit callback only counts, so the test keeps control after a shutdown. IO tasks go to
    // the recorder and are never run, while command tasks go to the executor that the run loops of
    // the test drive.
    handler_ = std::make_unique<HttpHandler>([this] { ++quit_count_; }, io_runner_, executor_.task_runner(),
                                             std::move(options));
  }

  // `path` is used as given, so a test with a url base must write it out.
  HttpServerRequestInfo Request(const std::string& method, const std::string& path, const std::string& body) {
    HttpServerRequestInfo request;
    request.method = method;
    request.path = path;
    request.data = body;
    request.headers["host"] = kHost;
    return request;
  }

  // Sends the requests at once and waits for all their responses, which come
  // back in the order the command thread receives them.
  std::vector<HttpServerResponseInfo> SendAll(const std::vector<HttpServerRequestInfo>& requests) {
    std::vector<HttpServerResponseInfo> responses;
    ostrel::RunLoop run_loop;
    const size_t expected = requests.size();
    for (const HttpServerRequestInfo& request : requests) {
      // Counts responses without matching them to requests: the one that completes the number ends
      // the loop, whichever request it answers. `responses` and the loop are locals of SendAll,
      // which is why it has to wait here for the callbacks.
      handler_->Handle(request, [&responses, expected,
                                 quit = run_loop.QuitClosure()](std::unique_ptr<HttpServerResponseInfo> response) {
        responses.push_back(*response);
        if (responses.size() == expected) quit.Run();
      });
    }
    // Only a fault leaves a request unanswered for this long.
    executor_.task_runner()->PostDelayedTask(FROM_HERE,
                                             ostrel::OnceClosure([quit = run_loop.QuitClosure()] { quit.Run(); }),
                                             ostrel::TimeDelta::FromSeconds(30));
    // A response can come while Handle is still running; when all have come that way there is
    // nothing left to wait for.
    if (responses.size() < expected) run_loop.Run();
    EXPECT_EQ(expected, responses.size());
    return responses;
  }

  HttpServerResponseInfo Send(const std::string& method, const std::string& path,
                              const std::string& body = std::string()) {
    std::vector<HttpServerResponseInfo> responses = SendAll({Request(method, path, body)});
    return responses.empty() ? HttpServerResponseInfo(0) : responses.front();
  }

  // The new session's id.
  std::string CreateSession(const char* capabilities) {
    const HttpServerResponseInfo response = Send("POST", "/session", capabilities);
    std::string id;
    const std::unique_ptr<ostrel::DictionaryValue> body = ParseBody(response);
    // A W3C reply carries the id in its value.
    if (!body->GetString("sessionId", &id)) body->GetString("value.sessionId", &id);
    EXPECT_FALSE(id.empty()) << response.body();
    return id;
  }

  // An upgrade whose handshake the server would complete.
  void SendWebSocketUpgrade(int connection_id, const std::string& path) {
    HttpServerRequestInfo request = Request("GET", path, "");
    request.headers["sec-websocket-version"] = "13";
    request.headers["sec-websocket-key"] = "dGhlIHNhbXBsZSBub25jZQ==";
    // There is no server behind the call. What the handler decided shows only in the name of the
    // function that posted to io_runner_.
    handler_->OnWebSocketRequest(nullptr, connection_id, request);
  }

  // Members are destroyed in reverse order, so handler_, declared last, goes first, before the
  // executor, the runner and the counters it refers to.
  ostrel::ThreadTaskExecutor executor_;
  std::shared_ptr<RecordingTaskRunner> io_runner_ = std::make_shared<RecordingTaskRunner>();
  // Raised through the pointer in browser_config_ when sessions quit, whereas quit_count_ counts
  // the handler's own quit callback: after a shutdown with two open sessions they read 2 and 1.
  std::atomic<int> quit_calls_{0};
  FakeBrowserConfig browser_config_;
  SessionCommandReplacements stand_ins_;
  int quit_count_ = 0;
  std::string url_base_;
  std::unique_ptr<HttpHandler> handler_;
};

// Follows one session from creation to its end: commands sent together run in order on one thread,
// the session is listed while it lives, and after the delete its id is refused and the list is
// empty.
TEST_F(SessionLifeTest, SessionRunsItsCommandsInOrderOnItsOwnThreadUntilItQuits) {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> runs;
  // Runs on the session's thread, hence the lock. The test reads `runs` without it, but only after
  // SendAll has returned with the responses to the commands that fill it.
  stand_ins_["SetTimeouts"] = [&](const InitSessionParams&, Session*, const ostrel::DictionaryValue& params,
                                  std::unique_ptr<ostrel::Value>*) {
    std::string name;
    params.GetString("name", &name);
    std::lock_guard<std::mutex> lock(mutex);
    runs.emplace_back(name, std::this_thread::get_id());
    return Status(kOk);
  };
  MakeHandler();
  const HttpServerResponseInfo created = Send("POST", "/session", kLegacySession);
  EXPECT_EQ(200, created.status_code());
  std::string id;
  ASSERT_TRUE(ParseBody(created)->GetString("sessionId", &id));
  EXPECT_EQ(32u, id.size());
  EXPECT_EQ(0, LegacyStatus(created));

  std::vector<HttpServerRequestInfo> requests;
  for (const char* name : {"first", "second", "third", "fourth"}) {
    requests.push_back(Request("POST", "/session/" + id + "/timeouts", std::string(R"({"name": ")") + name + "\"}"));
  }
  for (const HttpServerResponseInfo& response : SendAll(requests)) EXPECT_EQ(0, LegacyStatus(response));
  ASSERT_EQ(4u, runs.size());
  const char* const expected_order[] = {"first", "second", "third", "fourth"};
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(expected_order[i], runs[i].first);
    // Comparing each run with the first shows one thread for all four; the check after the loop
    // shows that it is not the test's thread.
    EXPECT_EQ(runs[0].second, runs[i].second);
  }
  EXPECT_NE(std::this_thread::get_id(), runs[0].second);

  // `sessions` and `entry` point into the tree that `listed` owns, so the body has to stay in a
  // variable of its own.
  const std::unique_ptr<ostrel::DictionaryValue> listed = ParseBody(Send("GET", "/sessions"));
  const ostrel::ListValue* sessions = nullptr;
  ASSERT_TRUE(listed->GetList("value", &sessions));
  ASSERT_EQ(1u, sessions->GetSize());
  const ostrel::DictionaryValue* entry = nullptr;
  ASSERT_TRUE(sessions->GetDictionary(0, &entry));
  std::string listed_id;
  std::string browser_name;
  EXPECT_TRUE(entry->GetString("id", &listed_id));
  EXPECT_TRUE(entry->GetString("capabilities.browserName", &browser_name));
  EXPECT_EQ(id, listed_id);
  EXPECT_EQ("halvex", browser_name);

  EXPECT_EQ(0, LegacyStatus(Send("DELETE", "/session/" + id)));
  EXPECT_EQ(1, quit_calls_);
  const std::unique_ptr<ostrel::DictionaryValue> after = ParseBody(Send("POST", "/session/" + id + "/timeouts", "{}"));
  int status = -1;
  std::string message;
  EXPECT_TRUE(after->GetInteger("status", &status));
  EXPECT_TRUE(after->GetString("value.message", &message));
  EXPECT_EQ(kInvalidSessionId, status);
  EXPECT_THAT(message, testing::StartsWith("invalid session id"));
  EXPECT_EQ(4u, runs.size());

  const std::unique_ptr<ostrel::DictionaryValue> none = ParseBody(Send("GET", "/sessions"));
  ASSERT_TRUE(none->GetList("value", &sessions));
  EXPECT_EQ(0u, sessions->GetSize());
}

// Deleting is the exception for an unknown id: it succeeds and echoes the id, while another
// command on the same id gets kInvalidSessionId.
TEST_F(SessionLifeTest, DeletingAnUnknownSessionAnswersOk) {
  MakeHandler();
  const HttpServerResponseInfo response = Send("DELETE", "/session/unknown");
  EXPECT_EQ(200, response.status_code());
  EXPECT_EQ(0, LegacyStatus(response));
  std::string session_id;
  EXPECT_TRUE(ParseBody(response)->GetString("sessionId", &session_id));
  EXPECT_EQ("unknown", session_id);
  EXPECT_EQ(kInvalidSessionId, LegacyStatus(Send("GET", "/session/unknown/url")));
}

TEST_F(SessionLifeTest, LegacyOnlyCommandIsRefusedInW3CSessionAndDoesNotRun) {
  bool typed = false;
  // The flag tells a command refused beforehand from one that ran and then failed, which the
  // response alone could not show.
  stand_ins_["Type"] = [&typed](const InitSessionParams&, Session*, const ostrel::DictionaryValue&,
                                std::unique_ptr<ostrel::Value>*) {
    typed = true;
    return Status(kOk);
  };
  MakeHandler();
  const std::string id = CreateSession(kW3CSession);
  const HttpServerResponseInfo response = Send("POST", "/session/" + id + "/keys", R"({"value": ["a"]})");
  EXPECT_EQ(404, response.status_code());
  std::string error;
  std::string message;
  const std::unique_ptr<ostrel::DictionaryValue> body = ParseBody(response);
  EXPECT_TRUE(body->GetString("value.error", &error));
  EXPECT_TRUE(body->GetString("value.message", &message));
  EXPECT_EQ("unknown command", error);
  EXPECT_EQ("unknown command: Cannot call non W3C standard command while in W3C mode", message);
  EXPECT_FALSE(typed);
}

TEST_F(SessionLifeTest, FailedStartDeletesTheSession) {
  stand_ins_["InitSession"] = [](const InitSessionParams&, Session* session, const ostrel::DictionaryValue&,
                                 std::unique_ptr<ostrel::Value>*) {
    session->quit = true;
    return Status(kSessionNotCreated, "no browser");
  };
  MakeHandler();
  const HttpServerResponseInfo response = Send("POST", "/session", kLegacySession);
  EXPECT_EQ(kSessionNotCreated, LegacyStatus(response));
  std::string id;
  ASSERT_TRUE(ParseBody(response)->GetString("sessionId", &id));
  EXPECT_EQ(kInvalidSessionId, LegacyStatus(Send("GET", "/session/" + id + "/url")));
  const std::unique_ptr<ostrel::DictionaryValue> listed = ParseBody(Send("GET", "/sessions"));
  const ostrel::ListValue* sessions = nullptr;
  ASSERT_TRUE(listed->GetList("value", &sessions));
  EXPECT_EQ(0u, sessions->GetSize());
}

TEST_F(SessionLifeTest, ShutdownQuitsEverySessionThenEndsTheCommandLoop) {
  MakeHandler();
  CreateSession(kLegacySession);
  CreateSession(kW3CSession);
  const HttpServerResponseInfo response = Send("GET", "/shutdown");
  EXPECT_EQ(200, response.status_code());
  EXPECT_EQ(0, LegacyStatus(response));
  // One quit for each of the two sessions, and by the time the shutdown is answered the handler's
  // quit callback has run once.
  EXPECT_EQ(2, quit_calls_);
  EXPECT_EQ(1, quit_count_);

  // Nothing is answered any more.
  int late_responses = 0;
  // Goes to the handler directly, because Send would wait for a response and fail the test when
  // none came.
  handler_->Handle(Request("GET", "/status", ""),
                   [&late_responses](std::unique_ptr<HttpServerResponseInfo>) { ++late_responses; });
  // Runs what is already queued, so that a response posted by the late request would be counted
  // before the check.
  ostrel::RunLoop().RunUntilIdle();
  EXPECT_EQ(0, late_responses);
}

TEST_F(SessionLifeTest, SessionHoldsOneWebSocketAtATime) {
  MakeHandler();
  const HttpServerResponseInfo created = Send("POST", "/session", kWebSocketSession);
  std::string id;
  std::string url;
  ASSERT_TRUE(ParseBody(created)->GetString("sessionId", &id));
  ASSERT_TRUE(ParseBody(created)->GetString("value.webSocketUrl", &url));
  EXPECT_EQ(std::string("ws://") + kHost + "/session/" + id, url);
  const std::string plain_id = CreateSession(kLegacySession);
  // Drops what creating the sessions may have posted, so the lists compared below hold only the
  // posts of the upgrades.
  io_runner_->TakePostedFrom();

  // The outcome is read from the name of the posting function, so renaming either of these handler
  // functions means changing the strings here.
  const std::vector<std::string> accepted = {"OnWebSocketRequest"};
  const std::vector<std::string> refused = {"SendWebSocketRejectResponse"};
  SendWebSocketUpgrade(1, "/session/" + id);
  EXPECT_EQ(accepted, io_runner_->TakePostedFrom());
  // Connection 1 still holds the session, so a second one is refused.
  SendWebSocketUpgrade(2, "/session/" + id + "/");
  EXPECT_EQ(refused, io_runner_->TakePostedFrom());

  // Closing other connections changes nothing.
  handler_->OnClose(nullptr, 2);
  handler_->OnClose(nullptr, 99);
  // The refused connection 2 and the unknown 99 did not free the place; only closing connection 1,
  // below, does.
  SendWebSocketUpgrade(3, "/session/" + id);
  EXPECT_EQ(refused, io_runner_->TakePostedFrom());

  handler_->OnClose(nullptr, 1);
  SendWebSocketUpgrade(4, "/session/" + id);
  EXPECT_EQ(accepted, io_runner_->TakePostedFrom());

  // This session was created without webSocketUrl, so it takes no WebSocket although no other
  // connection holds it.
  SendWebSocketUpgrade(5, "/session/" + plain_id);
  EXPECT_EQ(refused, io_runner_->TakePostedFrom());
}

// With a url base of "/wd/hub/", HTTP commands need the prefix but an upgrade must leave it out:
// the prefixed path is rejected and the bare "/session/<id>" is accepted.
TEST_F(SessionLifeTest, WebSocketPathNeverCarriesTheUrlBase) {
  MakeHandler("/wd/hub/");
  const HttpServerResponseInfo created = Send("POST", "/wd/hub/session", kWebSocketSession);
  std::string id;
  ASSERT_TRUE(ParseBody(created)->GetString("sessionId", &id));
  io_runner_->TakePostedFrom();

  SendWebSocketUpgrade(1, "/wd/hub/session/" + id);
  EXPECT_EQ(std::vector<std::string>{"SendWebSocketRejectResponse"}, io_runner_->TakePostedFrom());
  SendWebSocketUpgrade(2, "/session/" + id);
  EXPECT_EQ(std::vector<std::string>{"OnWebSocketRequest"}, io_runner_->TakePostedFrom());
}

}  // namespace
