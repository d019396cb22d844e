/*
 * Runs the listener notification against sessions built by hand and checks the status, the quit
 * flag, the calls the listeners saw and the calls to the fake browser's quit. Listeners append to
 * a vector owned by the test, which shows both how many ran and with which command. One test
 * covers success; the other walks a table of ways a session can end.
 */
#include "velmoradriver/notify_command_listeners.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tests/fakes/fake_browser.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/session.h"

namespace {

using ::testing::ElementsAre;

// Answers a fixed status and records each command name in a vector the test owns, which must
// outlive the listener's calls. Several listeners may share one vector.
class ScriptedListener : public CommandListener {
 public:
  ScriptedListener(Status result, std::vector<std::string>* calls) : result_(std::move(result)), calls_(calls) {}

  Status BeforeCommand(const std::string& command_name) override {
    calls_->push_back(command_name);
    return result_;
  }

 private:
  const Status result_;
  std::vector<std::string>* const calls_;
};

TEST(NotifyCommandListenersTest, AllListenersRunWhenTheySucceed) {
  Session session("id", "host");
  std::vector<std::string> calls;
  session.command_listeners.push_back(std::make_unique<ScriptedListener>(Status(kOk), &calls));
  session.command_listeners.push_back(std::make_unique<ScriptedListener>(Status(kOk), &calls));
  EXPECT_TRUE(NotifyCommandListenersBeforeCommand(&session, "FindElement").IsOk());
  // One entry per listener: two equal names mean that both ran.
  EXPECT_THAT(calls, ElementsAre("FindElement", "FindElement"));
  EXPECT_FALSE(session.quit);
}

TEST(NotifyCommandListenersTest, AFailureEndsTheSession) {
  // The expected text is put together in the order the status prints it: wrapped message, quit
  // failure if there was one, cause, then session info. The last is absent without a browser to
  // describe.
  constexpr char kDeleted[] =
      "unknown error: session deleted because error encountered when notifying listeners of 'Click' command";
  constexpr char kCause[] = "\nfrom disconnected: listener broke";
  constexpr char kSessionInfo[] = "\n  (Session info: halvex=94.0.1.2)";
  const struct {
    const char* name;
    bool has_browser;
    bool detach;
    bool already_quit;
    bool quit_fails;
    int quits;
    std::string message;
  } cases[] = {
      {"quits the browser", true, false, false, false, 1, std::string(kDeleted) + kCause + kSessionInfo},
      {"browser would not quit", true, false, false, true, 1,
       std::string(kDeleted) + ", but failed to kill browser:unknown error: still running" + kCause + kSessionInfo},
      {"detached", true, true, false, false, 0, std::string(kDeleted) + kCause + kSessionInfo},
      {"already quit", true, false, true, false, 0, std::string("disconnected: listener broke") + kSessionInfo},
      {"no browser", false, false, false, false, 0, std::string(kDeleted) + kCause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session("id", "host");
    std::atomic<int> quits = 0;
    if (c.has_browser) {
      FakeBrowserConfig config;
      config.quit_result = c.quit_fails ? Status(kUnknownError, "still running") : Status(kOk);
      config.quit_calls = &quits;
      session.browser = std::make_unique<FakeBrowser>(config);
    }
    session.detach = c.detach;
    session.quit = c.already_quit;
    std::vector<std::string> calls;
    session.command_listeners.push_back(
        std::make_unique<ScriptedListener>(Status(kDisconnected, "listener broke"), &calls));
    // Would succeed, but must not be reached once the first has failed; the single "Click" in
    // calls below proves it.
    session.command_listeners.push_back(std::make_unique<ScriptedListener>(Status(kOk), &calls));

    Status status = NotifyCommandListenersBeforeCommand(&session, "Click");

    // The wrapped error becomes kUnknownError, while the row that had already quit keeps the
    // listener's code.
    EXPECT_EQ(status.code(), c.already_quit ? kDisconnected : kUnknownError);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_TRUE(session.quit);
    EXPECT_EQ(quits, c.quits);
    EXPECT_THAT(calls, ElementsAre("Click"));
  }
}

}  // namespace
