/*
 * Checks the commands at three levels. Some tests call a command directly and look at the replies
 * it gives. Others run the session-thread half on the test's own thread, where an executor plays
 * the command thread, so the order of reply and thread removal can be seen. The fan-out tests hold
 * back the callbacks of a one-session command and answer them from posted tasks, and the log test
 * runs commands in a child process and reads the file it leaves.
 */
#include "velmoradriver/commands.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/bind.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/system/command_line.h"
#include "ostrel/base/system/sys_info.h"
#include "ostrel/base/threading/run_loop.h"
#include "ostrel/base/threading/thread_task_executor.h"
#include "tests/fakes/fake_browser.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/net/command_timeout.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/session.h"
#include "velmoradriver/version.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Holds the arguments of one callback run. It owns the value, so it can be moved but not copied.
struct Reply {
  Status status;
  std::unique_ptr<ostrel::Value> value;
  std::string session_id;
  bool w3c;
};

// Keeps every reply a command gives.
class ReplyRecorder {
 public:
  // The callback points to this recorder, which must therefore outlive the command that holds it.
  CommandCallback Callback() {
    return [this](const Status& status, std::unique_ptr<ostrel::Value> value, const std::string& session_id, bool w3c) {
      replies.push_back(Reply{status, std::move(value), session_id, w3c});
    };
  }

  std::vector<Reply> replies;
};

// The id passed in must not come back, as the status belongs to no session.
TEST(ExecuteGetStatusTest, AnswersReadyWithBuildAndSystem) {
  ReplyRecorder recorder;
  ExecuteGetStatus(ostrel::DictionaryValue(), "ignored", recorder.Callback());
  ASSERT_EQ(1u, recorder.replies.size());
  const Reply& reply = recorder.replies[0];
  EXPECT_TRUE(reply.status.IsOk());
  EXPECT_EQ("", reply.session_id);
  EXPECT_FALSE(reply.w3c);

  int major = 0, minor = 0, patch = 0;
  ostrel::SysInfo::OperatingSystemVersionNumbers(&major, &minor, &patch);
  // The whole dictionary is compared, so a key too many fails the test just as a missing one does.
  ostrel::DictionaryValue expected;
  expected.SetBoolean("ready", true);
  expected.SetString("message", "VelmoraDriver ready for new sessions.");
  expected.SetString("build.version", kVelmoraDriverVersion);
  expected.SetString("os.name", ostrel::SysInfo::OperatingSystemName());
  expected.SetString("os.version", ostrel::StringPrintf("%d.%d.%d", major, minor, patch));
  expected.SetString("os.arch", ostrel::SysInfo::OperatingSystemArchitecture());
  ASSERT_TRUE(reply.value);
  EXPECT_EQ(expected, *reply.value);
}

// Needs neither a session thread nor a task executor: the lookup fails and the reply is given
// before the call returns.
TEST(ExecuteSessionCommandTest, UnknownSessionIsInvalidUnlessOkWithoutSession) {
  SessionThreadMap threads;
  bool ran = false;
  const SessionCommand command = [&ran](Session*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*) {
    ran = true;
    return Status(kOk);
  };
  for (const bool ok_without_session : {false, true}) {
    ReplyRecorder recorder;
    ExecuteSessionCommand(&threads, "Cmd", command, true, ok_without_session, ostrel::DictionaryValue(), "nope",
                          recorder.Callback());
    ASSERT_EQ(1u, recorder.replies.size());
    EXPECT_EQ(ok_without_session ? kOk : kInvalidSessionId, recorder.replies[0].status.code());
    // The unknown id is echoed here, unlike in the reply for a session that ended while the
    // command was queued, where it is empty.
    EXPECT_EQ("nope", recorder.replies[0].session_id);
    EXPECT_FALSE(recorder.replies[0].w3c);
  }
  EXPECT_FALSE(ran);
}

// Its message has to turn up as the cause inside the error that ends the session.
class FailingListener : public CommandListener {
 public:
  Status BeforeCommand(const std::string& /*command_name*/) override { return Status(kUnknownError, "listener broke"); }
};

// Runs commands as the session thread would, on the test's own thread, with
// the session bound to it.
class SessionThreadRunTest : public testing::Test {
 protected:
  // The binding owns the session from here, as on a real session thread; the code under test may
  // delete it.
  SessionThreadRunTest() : session_(new Session("sid", "localhost:9515")) { SetCurrentSession(session_); }

  ~SessionThreadRunTest() override {
    // Deletes whichever session is bound now, perhaps one a test made later. When the last one has
    // ended this is null and nothing happens.
    delete GetCurrentSession();
    SetCurrentSession(nullptr);
  }

  // Adds the fixture's counter to a copy of the config, so a test can tell whether the browser was
  // asked to quit. It uses `session_`, so the first session must still be alive.
  void GiveBrowser(const FakeBrowserConfig& config) {
    FakeBrowserConfig counted = config;
    counted.quit_calls = &quit_calls_;
    session_->browser = std::make_unique<FakeBrowser>(counted);
  }

  // Counts its runs, so that a test can tell a command that failed from one that was refused
  // before it ran.
  SessionCommand Failing(StatusCode code) {
    return [this, code](Session*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*) {
      ++command_runs_;
      return Status(code, "command failed");
    };
  }

  // The one reply; `events_` records the reply and the session thread's
  // removal in the order they reach the command thread.
  Reply Run(const SessionCommand& command, bool w3c_standard = true, bool ok_without_session = false) {
    // Runs the command to its end right here, while the reply and the removal are only queued on
    // the executor.
    ExecuteSessionCommandOnSessionThread(
        "Cmd", command, w3c_standard, ok_without_session, std::make_unique<ostrel::DictionaryValue>(),
        executor_.task_runner(),
        [this](const Status& status, std::unique_ptr<ostrel::Value> value, const std::string& session_id, bool w3c) {
          events_.push_back("reply");
          replies_.push_back(Reply{status, std::move(value), session_id, w3c});
        },
        ostrel::OnceClosure([this] { events_.push_back("terminate"); }));
    // Plays the command thread: it delivers the queued reply and, for a session that quit, the
    // removal after it.
    ostrel::RunLoop().RunUntilIdle();
    EXPECT_EQ(1u, replies_.size());
    Reply reply = std::move(replies_.back());
    // Cleared so that each run is checked for exactly one reply. `events_` is kept, so it adds up
    // over several runs unless the test clears it.
    replies_.clear();
    return reply;
  }

  // The code under test clears the binding when it deletes a session, so null means ended.
  bool SessionEnded() const { return GetCurrentSession() == nullptr; }

  ostrel::ThreadTaskExecutor executor_;
  // Dangles once the session has ended; a test that goes on after that has to ask
  // GetCurrentSession().
  Session* const session_;
  std::atomic<int> quit_calls_{0};
  int command_runs_ = 0;
  std::vector<std::string> events_;
  std::vector<Reply> replies_;
};

// The session lives on, so only the reply reaches the command thread and no removal follows it.
TEST_F(SessionThreadRunTest, AnswersWithTheSessionAndItsDialect) {
  session_->w3c = true;
  const Reply reply = Run([](Session* session, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>* value) {
    *value = std::make_unique<ostrel::Value>(session->id);
    return Status(kOk);
  });
  EXPECT_TRUE(reply.status.IsOk());
  EXPECT_EQ(ostrel::Value("sid"), *reply.value);
  EXPECT_EQ("sid", reply.session_id);
  EXPECT_TRUE(reply.w3c);
  EXPECT_FALSE(SessionEnded());
  EXPECT_EQ(std::vector<std::string>{"reply"}, events_);
}

// The command reads its own deadline from inside: 3 seconds of page load timeout and 2 of implicit
// wait make 5. Without a deadline `duration` would stay at zero and the test would fail.
TEST_F(SessionThreadRunTest, ACommandRunsWithinThePageLoadTimeoutAndTheImplicitWait) {
  session_->page_load_timeout = ostrel::TimeDelta::FromSeconds(3);
  session_->implicit_wait = ostrel::TimeDelta::FromSeconds(2);
  ostrel::TimeDelta duration;
  Run([&](Session*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*) {
    const Timeout* deadline = ScopedCommandTimeout::Current();
    if (deadline) duration = deadline->GetDuration();
    return Status(kOk);
  });
  EXPECT_EQ(duration, ostrel::TimeDelta::FromSeconds(5));
  // The deadline must end with the command, or it would also bind whatever runs next on the
  // thread.
  EXPECT_EQ(ScopedCommandTimeout::Current(), nullptr);
}

// First a command that ends the session, then two that arrive behind it on the same thread.
TEST_F(SessionThreadRunTest, QuitSessionIsDeletedAndItsThreadRemovedAfterTheReply) {
  const Reply reply = Run([](Session* session, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*) {
    session->quit = true;
    return Status(kOk);
  });
  EXPECT_EQ("sid", reply.session_id);
  EXPECT_TRUE(SessionEnded());
  EXPECT_EQ((std::vector<std::string>{"reply", "terminate"}), events_);

  // A command queued behind it finds no session.
  events_.clear();
  for (const bool ok_without_session : {false, true}) {
    const Reply late = Run(Failing(kUnknownError), true, ok_without_session);
    EXPECT_EQ(ok_without_session ? kOk : kInvalidSessionId, late.status.code());
    EXPECT_EQ("", late.session_id);
    EXPECT_FALSE(late.w3c);
  }
  // The late commands are answered without being run.
  EXPECT_EQ(0, command_runs_);
  // There is no second removal, since the first command has already asked for it.
  EXPECT_EQ((std::vector<std::string>{"reply", "reply"}), events_);
}

// The same session serves both halves: a refusal must not end it, and the command runs once the
// dialect is switched to legacy.
TEST_F(SessionThreadRunTest, LegacyOnlyCommandIsRefusedInW3CSessionWithoutRunning) {
  session_->w3c = true;
  const Reply refused = Run(Failing(kUnknownError), false);
  EXPECT_EQ(kUnknownCommand, refused.status.code());
  EXPECT_EQ("unknown command: Cannot call non W3C standard command while in W3C mode", refused.status.message());
  EXPECT_EQ(0, command_runs_);

  session_->w3c = false;
  Run(Failing(kUnknownError), false);
  EXPECT_EQ(1, command_runs_);
}

// The command would fail with the same code as the listener, so the code alone proves little; the
// message and the run count tell the two apart.
TEST_F(SessionThreadRunTest, ListenerFailureEndsSessionWithoutRunningTheCommand) {
  GiveBrowser(FakeBrowserConfig());
  session_->command_listeners.push_back(std::make_unique<FailingListener>());
  const Reply reply = Run(Failing(kUnknownError));
  EXPECT_EQ(kUnknownError, reply.status.code());
  EXPECT_THAT(reply.status.message(),
              StartsWith("unknown error: session deleted because error encountered when notifying listeners of "
                         "'Cmd' command\nfrom unknown error: listener broke"));
  EXPECT_THAT(reply.status.message(), HasSubstr("Session info: halvex=94.0.1.2"));
  EXPECT_EQ(0, command_runs_);
  // The browser is told to quit although the command never ran, so it is not left behind by the
  // session that ends.
  EXPECT_EQ(1, quit_calls_);
  EXPECT_TRUE(SessionEnded());
}

// With a browser this code would start the window check. Without one there is nobody to ask, and
// not even the session info is added.
TEST_F(SessionThreadRunTest, FailureWithoutBrowserIsPassedOnUnchanged) {
  const Reply reply = Run(Failing(kDisconnected));
  EXPECT_EQ("disconnected: command failed", reply.status.message());
  EXPECT_FALSE(SessionEnded());
}

// One combination of page state, detach setting and quit result, with what the client and the
// browser should see of it.
struct CrashCase {
  bool crashed;
  bool detach;
  bool quit_fails;
  // Empty when the session goes on.
  const char* message_start;
  // How often the browser is asked to quit: once for a crashed page, unless the session is
  // detached.
  int quit_calls;
};

// In the two cases without a crash the session goes on and the quit result plays no part. The four
// with a crash cross `detach` with `quit_fails`: only an attached browser is asked to quit, so a
// failing quit shows in the message only there.
TEST_F(SessionThreadRunTest, PageCrashEndsSession) {
  const CrashCase cases[] = {
      {false, false, false, "", 0},
      {false, true, true, "", 0},
      {true, false, false, "unknown error: session deleted because of page crash\nfrom no such element: command failed",
       1},
      {true, false, true,
       "unknown error: session deleted because of page crash, but failed to kill browser:unknown error: stuck\n"
       "from no such element: command failed",
       1},
      {true, true, false, "unknown error: session deleted because of page crash\nfrom no such element: command failed",
       0},
      {true, true, true, "unknown error: session deleted because of page crash\nfrom no such element: command failed",
       0},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "crashed " << c.crashed << ", detach " << c.detach << ", quit fails "
                                    << c.quit_fails);
    // A crash case deletes its session, so the next case needs a new one; `session_` would point
    // to the deleted one.
    if (SessionEnded()) SetCurrentSession(new Session("sid", "localhost:9515"));
    Session* session = GetCurrentSession();
    quit_calls_ = 0;
    FakeBrowserConfig config;
    config.crashed = c.crashed;
    if (c.quit_fails) config.quit_result = Status(kUnknownError, "stuck");
    config.quit_calls = &quit_calls_;
    session->browser = std::make_unique<FakeBrowser>(config);
    session->detach = c.detach;

    // This code is not a disconnect, which keeps the window check out of the result.
    const Reply reply = Run(Failing(kNoSuchElement));
    const std::string expected_start = *c.message_start ? c.message_start : "no such element: command failed";
    // The session info follows the whole chain of causes, so for a crash it comes after the
    // command's own message.
    EXPECT_THAT(reply.status.message(), StartsWith(expected_start + "\n  (Session info: halvex=94.0.1.2)"));
    // A crash replaces the command's code; the original one survives only in the text.
    EXPECT_EQ(*c.message_start ? kUnknownError : kNoSuchElement, reply.status.code());
    EXPECT_EQ(*c.message_start != '\0', SessionEnded());
    EXPECT_EQ(c.quit_calls, quit_calls_);
  }
}

// What the browser says about its windows after a command lost its connection, and the answer
// expected from that.
struct WindowCheckCase {
  const char* name;
  // When empty, the list can be read; otherwise reading it fails with this code.
  std::optional<StatusCode> web_view_ids_failure;
  std::vector<std::string> web_view_ids;
  // Empty when the command is taken as a success.
  const char* message;
};

// Only the second case, a list that was read and lacks "current", counts as success. An
// unreachable browser replaces the error, and an unreadable list is only noted beside it.
TEST_F(SessionThreadRunTest, DisconnectedCommandSucceedsOnlyWhenItsWindowIsSeenGone) {
  const WindowCheckCase cases[] = {
      {"window present",
       std::nullopt,
       {"other", "current"},
       "disconnected: command failed\n  (Session info: "
       "halvex=94.0.1.2)"},
      {"window gone", std::nullopt, {"other"}, ""},
      {"browser not reachable",
       kBrowserNotReachable,
       {},
       "halvex not reachable: no list\n  (Session info: halvex=94.0.1.2)"},
      {"list unreadable",
       kUnknownError,
       {"current"},
       "disconnected: command failed\n  (failed to check if window was closed: unknown error: no list)\n  (Session "
       "info: halvex=94.0.1.2)"},
  };
  for (const WindowCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrowserConfig config;
    config.web_view_ids = c.web_view_ids;
    if (c.web_view_ids_failure) config.web_view_ids_failure = Status(*c.web_view_ids_failure, "no list");
    GiveBrowser(config);
    session_->current_window = "current";

    const Reply reply = Run(Failing(kDisconnected));
    // A success is compared as an empty string, so one column of the table covers both outcomes.
    EXPECT_EQ(c.message, reply.status.IsOk() ? "" : reply.status.message());
    EXPECT_FALSE(SessionEnded());
  }
  // Other failures do not look at the windows.
  FakeBrowserConfig config;
  // An empty list would make the window look gone and turn the error into a success if this code
  // went through the check too.
  config.web_view_ids = {};
  GiveBrowser(config);
  EXPECT_EQ(kNoSuchWindow, Run(Failing(kNoSuchWindow)).status.code());
}

// The id is part of the value, so capabilities paired with the wrong session would show in the
// comparison.
std::unique_ptr<ostrel::Value> Capabilities(const std::string& id) {
  return std::make_unique<ostrel::Value>("caps " + id);
}

// What GET "sessions" lists for sessions that answered Capabilities(id).
ostrel::ListValue SessionList(const std::vector<std::string>& ids) {
  // The order matters in the comparison, so `ids` must be given in the order in which the sessions
  // answered.
  ostrel::ListValue list;
  for (const std::string& id : ids) {
    auto entry = std::make_unique<ostrel::DictionaryValue>();
    entry->SetString("id", id);
    entry->Set("capabilities", Capabilities(id));
    list.Append(std::move(entry));
  }
  return list;
}

// A one-session command whose sessions answer when the test says so.
class FanOutTest : public testing::Test {
 protected:
  // The thread is never started. The fan-out only goes through the map's ids here, because
  // AnswerLater posts nothing to it.
  void AddSession(const std::string& id) { threads_[id] = std::make_unique<SessionThreadInfo>(id, false); }

  // Keeps each callback instead of answering, so the waiting command is held until the test calls
  // PostAnswer or the time limit passes.
  Command AnswerLater() {
    return [this](const ostrel::DictionaryValue&, const std::string& session_id, const CommandCallback& callback) {
      pending_.emplace_back(session_id, callback);
    };
  }

  // Answers the pending command of `session_id` from a task of the command
  // thread, as a session thread's reply arrives.
  void PostAnswer(const std::string& session_id, std::unique_ptr<ostrel::Value> value) {
    // Only callbacks already pending are found, so this has to run after the command has reached
    // the session. An id appears once in a test, as the value is moved into the first match.
    for (auto& [id, callback] : pending_) {
      if (id != session_id) continue;
      executor_.task_runner()->PostTask(
          FROM_HERE, ostrel::OnceClosure([callback, id, value = std::move(value)]() mutable {
            callback.Run(value ? Status(kOk) : Status(kInvalidSessionId), std::move(value), id, false);
          }));
    }
  }

  ostrel::ThreadTaskExecutor executor_;
  SessionThreadMap threads_;
  std::vector<std::pair<std::string, CommandCallback>> pending_;
  ReplyRecorder recorder_;
};

// The long limit is the point: a command that waited for answers without having any sessions would
// hang the test.
TEST_F(FanOutTest, NoSessionsAnswersAtOnce) {
  ExecuteGetSessionsWithin(ostrel::TimeDelta::FromSeconds(1000), AnswerLater(), &threads_, ostrel::DictionaryValue(),
                           "ignored", recorder_.Callback());
  ExecuteQuitAllWithin(ostrel::TimeDelta::FromSeconds(1000), AnswerLater(), &threads_, ostrel::DictionaryValue(),
                       "ignored", recorder_.Callback());
  ASSERT_EQ(2u, recorder_.replies.size());
  // The list command answers an empty list, while quitting all gives no value.
  EXPECT_EQ(ostrel::ListValue(), *recorder_.replies[0].value);
  EXPECT_FALSE(recorder_.replies[1].value);
  for (const Reply& reply : recorder_.replies) {
    EXPECT_TRUE(reply.status.IsOk());
    EXPECT_EQ("ignored", reply.session_id);
    EXPECT_FALSE(reply.w3c);
  }
}

TEST_F(FanOutTest, ListsSessionsInAnswerOrderAndLeavesOutThoseWithoutValue) {
  for (const char* id : {"a", "b", "c"}) AddSession(id);
  // Nothing is pending yet at this point. The task runs only inside the command's own wait, when
  // all three sessions have been asked, and from there queues the answers.
  executor_.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([this] {
                                      PostAnswer("c", Capabilities("c"));
                                      PostAnswer("b", nullptr);
                                      PostAnswer("a", Capabilities("a"));
                                    }));
  // Long enough never to be reached: all three answer first.
  ExecuteGetSessionsWithin(ostrel::TimeDelta::FromSeconds(1000), AnswerLater(), &threads_, ostrel::DictionaryValue(),
                           "", recorder_.Callback());
  ASSERT_EQ(1u, recorder_.replies.size());
  // The answers come as c, b, a. Session b has no value and is left out, but it still counts, so
  // the wait ends with the third answer.
  EXPECT_EQ(SessionList({"c", "a"}), *recorder_.replies[0].value);
}

// Of two sessions only one answers, so the count stops at 1 and the limit of 20 milliseconds ends
// the wait.
TEST_F(FanOutTest, StuckSessionIsLeftOutAfterTheLimitAndItsLateAnswerIgnored) {
  AddSession("quick");
  AddSession("stuck");
  executor_.task_runner()->PostTask(FROM_HERE,
                                    ostrel::OnceClosure([this] { PostAnswer("quick", Capabilities("quick")); }));
  ExecuteGetSessionsWithin(ostrel::TimeDelta::FromMilliseconds(20), AnswerLater(), &threads_, ostrel::DictionaryValue(),
                           "", recorder_.Callback());
  ASSERT_EQ(1u, recorder_.replies.size());
  EXPECT_EQ(SessionList({"quick"}), *recorder_.replies[0].value);

  // The command has returned and what it gathered is gone, so the kept callback must find nothing
  // to add to and must not cause a second reply.
  PostAnswer("stuck", Capabilities("stuck"));
  ostrel::RunLoop().RunUntilIdle();
  EXPECT_EQ(1u, recorder_.replies.size());
}

// The answers carry no value and must be counted all the same. Missing one of them would keep the
// command waiting for 1000 seconds.
TEST_F(FanOutTest, QuitAllWaitsForEverySession) {
  AddSession("a");
  AddSession("b");
  executor_.task_runner()->PostTask(FROM_HERE, ostrel::OnceClosure([this] {
                                      PostAnswer("a", nullptr);
                                      PostAnswer("b", nullptr);
                                    }));
  ExecuteQuitAllWithin(ostrel::TimeDelta::FromSeconds(1000), AnswerLater(), &threads_, ostrel::DictionaryValue(), "",
                       recorder_.Callback());
  // Shows that both sessions were asked before the single reply was given.
  EXPECT_EQ(2u, pending_.size());
  ASSERT_EQ(1u, recorder_.replies.size());
  EXPECT_TRUE(recorder_.replies[0].status.IsOk());
}

// Runs a failing command in a session that logs its traffic and in one whose
// driver log is switched off, in a child process whose logging writes to
// `log_path`.
[[noreturn]] void RunCommandsWithLogging(const std::string& log_path) {
  // A named string, because argv below points into its characters.
  const std::string log_path_switch = "--log-path=" + log_path;
  const char* argv[] = {"velmoradriver", log_path_switch.c_str(), "--log-level=ALL"};
  ostrel::CommandLine::Init(3, argv);
  // Exit code 1 fails the parent's expectation of 0, so broken logging is not mistaken for an
  // empty log.
  if (!InitLogging(9515)) std::exit(1);
  ostrel::ThreadTaskExecutor executor;
  for (const char* id : {"logged", "quiet"}) {
    auto* session = new Session(id, "localhost:9515");
    // The two sessions differ only in this log, so a line missing for "quiet" can be put down to
    // it.
    if (std::string(id) == "quiet") session->driver_log = std::make_unique<SessionLog>("driver", LogLevel::kOff);
    SetCurrentSession(session);
    auto params = std::make_unique<ostrel::DictionaryValue>();
    params->SetInteger("answer", 42);
    ExecuteSessionCommandOnSessionThread(
        "Cmd",
        [](Session*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*) {
          return Status(kNoSuchElement, "command failed");
        },
        true, false, std::move(params), executor.task_runner(),
        [](const Status&, std::unique_ptr<ostrel::Value>, const std::string&, bool) {}, ostrel::DoNothing());
    // Runs the queued reply before the next session takes over the thread.
    ostrel::RunLoop().RunUntilIdle();
    // The failing command does not end the session, so it has to be unbound and deleted here.
    SetCurrentSession(nullptr);
    delete session;
  }
  // The child must end here instead of going on with the parent's test.
  std::exit(0);
}

// Logging is set up for a whole process, so it is done in a child and leaves the other tests
// alone.
TEST(CommandTrafficLogTest, LogsCommandsAndResponsesUnlessTheDriverLogIsOff) {
  // In this style the child is forked and goes straight on from the statement below, so it has the
  // same `log_path` as the parent.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string log_path = testing::TempDir() + "velmora_commands_" + std::to_string(getpid()) + ".log";
  EXPECT_EXIT(RunCommandsWithLogging(log_path), testing::ExitedWithCode(0), "");
  std::ifstream file(log_path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // Removed before the expectations, so that a failing one does not leave the file behind.
  std::remove(log_path.c_str());

  EXPECT_THAT(lines, Contains(HasSubstr("[INFO]: [logged] COMMAND Cmd {")));
  // Looked for apart from the COMMAND line, so the params may be spread over several lines.
  EXPECT_THAT(lines, Contains(HasSubstr("\"answer\": 42")));
  EXPECT_THAT(lines, Contains(HasSubstr("[INFO]: [logged] RESPONSE Cmd ERROR no such element: command failed")));
  // Neither the command nor the response of the quiet session may appear, although both sessions
  // ran under the same global log level.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("[quiet]"))));
}

}  // namespace
