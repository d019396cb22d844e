/*
 * Runs the quit, capabilities, window handle, close, switch, position and size commands against a
 * fake browser with two windows, and checks both what they answer and what they leave behind. A
 * test prepares the session or the fakes, sends a command through the fixture's Execute, and then
 * reads the status, the answer, the session's fields and the calls the fakes recorded. The
 * fixture's session and fakes keep their state between commands of one test, so later steps build
 * on earlier ones. Tables whose cases would disturb each other build a new fixture for each case.
 */
#include "velmoradriver/session_commands.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/dialog_web_view.h"
#include "tests/fakes/windows_browser.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/session.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the expected answer in the order given. The comparison is between whole lists, so a
// handle in another position fails the test too.
ostrel::ListValue Handles(const std::vector<std::string>& handles) {
  ostrel::ListValue list;
  for (const std::string& handle : handles) list.Append(ostrel::Value(handle));
  return list;
}

// A text that does not parse as a dictionary marks the test as failed but still gives an empty
// dictionary, because a function with a return value cannot use the ASSERT macros to stop the
// test.
ostrel::DictionaryValue Params(const std::string& json) {
  std::unique_ptr<ostrel::DictionaryValue> dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : ostrel::DictionaryValue();
}

// A W3C session over a browser with the windows "w1" and "w2", "w1" current.
struct SessionFixture {
  // The session takes ownership of the browser, so the raw pointers to the browser and its windows
  // are taken before the move. They stay usable as long as the session keeps that browser.
  SessionFixture() : session_("id", "host") {
    auto browser = std::make_unique<WindowsBrowser>();
    browser_ = browser.get();
    first_ = browser->AddWindow("w1");
    second_ = browser->AddWindow("w2");
    session_.browser = std::move(browser);
    session_.current_window = "w1";
    session_.w3c = true;
  }

  // The old answer is dropped first, so that a command that answers nothing cannot pass a check on
  // the value of the command before it.
  Status Execute(const SessionCommand& command, const ostrel::DictionaryValue& params = ostrel::DictionaryValue()) {
    value_.reset();
    return command.Run(&session_, params, &value_);
  }

  Session session_;
  WindowsBrowser* browser_;
  DialogWebView* first_;
  DialogWebView* second_;
  std::unique_ptr<ostrel::Value> value_;
};

class SessionCommandsTest : public testing::Test, public SessionFixture {};

// The browser is left running only when the caller allows detaching and the session asks for it.
// With just one of the two, quit is called once. The session itself is marked as quit in each
// case.
TEST_F(SessionCommandsTest, QuitLeavesADetachedBrowserOnlyForQuitAll) {
  const struct {
    bool allow_detach;
    bool detach;
    int quit_calls;
  } cases[] = {{true, true, 0}, {true, false, 1}, {false, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "allow_detach " << c.allow_detach << " detach " << c.detach);
    // A fixture per case, as the quit flag and the count of quit calls would carry over from the
    // case before.
    SessionFixture fresh;
    fresh.session_.detach = c.detach;
    // ExecuteQuit takes the detach permission as an additional first argument, so a lambda binds
    // it to get the three-argument form that a command has.
    EXPECT_TRUE(fresh
                    .Execute([&c](Session* session, const ostrel::DictionaryValue& params,
                                  std::unique_ptr<ostrel::Value>* value) {
                      return ExecuteQuit(c.allow_detach, session, params, value);
                    })
                    .IsOk());
    EXPECT_TRUE(fresh.session_.quit);
    EXPECT_EQ(fresh.browser_->quit_calls, c.quit_calls);
  }
}

TEST_F(SessionCommandsTest, CapabilitiesAreACopy) {
  session_.returned_capabilities = std::make_unique<ostrel::DictionaryValue>(Params(R"({"browserName": "velmora"})"));
  ASSERT_TRUE(Execute(ExecuteGetSessionCapabilities).IsOk());
  EXPECT_EQ(*value_, *session_.returned_capabilities);
  // Equal contents at different addresses: the caller owns the answer and may change it without
  // touching the session's capabilities.
  EXPECT_NE(value_.get(), session_.returned_capabilities.get());
}

// Handles given to the client carry the prefix "VQwindow-" before the browser's own id, so "w1" is
// answered as "VQwindow-w1".
TEST_F(SessionCommandsTest, WindowHandles) {
  ASSERT_TRUE(Execute(ExecuteGetWindow).IsOk());
  EXPECT_EQ(*value_, ostrel::Value("VQwindow-w1"));
  ASSERT_TRUE(Execute(ExecuteGetWindows).IsOk());
  EXPECT_EQ(*value_, Handles({"VQwindow-w1", "VQwindow-w2"}));

  // No window has this id, so asking for the current handle must fail instead of echoing what the
  // session holds.
  session_.current_window = "closed";
  EXPECT_EQ(Execute(ExecuteGetWindow).code(), kNoSuchWindow);
}

// The answer lists the windows that remain. Closing "w1" leaves "VQwindow-w2" and a running
// browser; closing "w2" as well leaves an empty list and makes one quit call.
TEST_F(SessionCommandsTest, ClosingAWindowAnswersTheOthers) {
  ASSERT_TRUE(Execute(ExecuteCloseWindow).IsOk());
  EXPECT_EQ(*value_, Handles({"VQwindow-w2"}));
  EXPECT_THAT(browser_->closed, ElementsAre("w1"));
  EXPECT_FALSE(session_.quit);
  EXPECT_EQ(browser_->quit_calls, 0);

  // The last window's close ends the session, even a detached one.
  session_.current_window = "w2";
  session_.detach = true;
  ASSERT_TRUE(Execute(ExecuteCloseWindow).IsOk());
  EXPECT_EQ(*value_, ostrel::ListValue());
  EXPECT_TRUE(session_.quit);
  EXPECT_EQ(browser_->quit_calls, 1);
}

// The prompt behavior decides two things separately: which answer the dialog gets, and whether the
// close goes on. In a W3C session plain "dismiss" and "accept" answer and then close, the "and
// notify" forms answer but report the alert, and "ignore" reports it without an answer. In a
// legacy session "dismiss" answers the dialog and still reports the alert.
TEST_F(SessionCommandsTest, ClosingAWindowWithADialogOpen) {
  const struct {
    const char* behavior;
    bool w3c;
    // "accept", "dismiss" or "" for no answer sent.
    const char* answer;
    bool closes;
  } cases[] = {
      {"dismiss", true, "dismiss", true},
      {"accept", true, "accept", true},
      {"dismiss and notify", true, "dismiss", false},
      {"accept and notify", true, "accept", false},
      {"ignore", true, "", false},
      {"", true, "", true},
      {"dismiss", false, "dismiss", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.behavior) + (c.w3c ? " w3c" : " legacy"));
    SessionFixture fresh;
    fresh.session_.unhandled_prompt_behavior = c.behavior;
    fresh.session_.w3c = c.w3c;
    // Set so that the answer check below can see the session's prompt text travel with the answer,
    // for a dismissal as well as an acceptance.
    fresh.session_.prompt_text = "typed";
    fresh.first_->OpenDialog("prompt", "leaving?");

    Status status = fresh.Execute(ExecuteCloseWindow);

    if (c.closes) {
      EXPECT_TRUE(status.IsOk()) << status.message();
      EXPECT_THAT(fresh.browser_->closed, ElementsAre("w1"));
    } else {
      EXPECT_EQ(status.message(), "unexpected alert open: {Alert text : leaving?}");
      EXPECT_THAT(fresh.browser_->closed, IsEmpty());
    }
    const auto answers = fresh.first_->DialogAnswers();
    if (std::string(c.answer).empty()) {
      EXPECT_THAT(answers, IsEmpty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(*answers[0],
              Params(std::string(R"({"accept": )") + (std::string(c.answer) == "accept" ? "true" : "false") +
                     R"(, "promptText": "typed"})"));
  }
}

// A W3C session reads the target from "handle" and a legacy one from "name". In both, the value
// may be a prefixed handle or the window's own name.
TEST_F(SessionCommandsTest, SwitchingByHandleOrName) {
  second_->window_name = "second";
  first_->window_name = "first";
  const struct {
    bool w3c;
    const char* params;
    const char* chosen;
  } cases[] = {
      {true, R"({"handle": "VQwindow-w2"})", "w2"},
      {true, R"({"handle": "second"})", "w2"},
      {false, R"({"name": "VQwindow-w2"})", "w2"},
      {false, R"({"name": "second"})", "w2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    session_.w3c = c.w3c;
    // The state is set up again for each case, because a successful switch must clear the frame
    // stack and return the mouse to the origin. Left from the previous case, it would already be
    // clear and prove nothing.
    session_.current_window = "w1";
    session_.frame_stack.emplace_back("", "frame-1", "marker-1");
    session_.mouse_position = Point(5, 6);
    ASSERT_TRUE(Execute(ExecuteSwitchToWindow, Params(c.params)).IsOk());
    EXPECT_EQ(session_.current_window, c.chosen);
    EXPECT_THAT(session_.frame_stack, IsEmpty());
    EXPECT_EQ(session_.mouse_position.x, 0);
    EXPECT_EQ(session_.mouse_position.y, 0);
    EXPECT_EQ(browser_->activated.back(), c.chosen);
  }
  // The session holds no overrides here, so a switch has nothing to pass on to the windows.
  EXPECT_THAT(first_->overrides_applied, IsEmpty());
  EXPECT_THAT(second_->overrides_applied, IsEmpty());
}

// A prefixed handle of an unknown window is reported as missing at once. Other text is looked up
// among the window names, and that lookup fails here on the second window, which has no name set
// yet.
TEST_F(SessionCommandsTest, SwitchingFailures) {
  first_->window_name = "first";
  const struct {
    bool w3c;
    const char* params;
    const char* message;
  } cases[] = {
      {true, R"({})", "invalid argument: 'handle' must be a string"},
      {true, R"({"name": "first"})", "invalid argument: 'handle' must be a string"},
      {false, R"({"handle": "VQwindow-w1"})", "invalid argument: 'name' must be a string"},
      {true, R"({"handle": "VQwindow-closed"})", "no such window"},
      {true, R"({"handle": "nobody"})", "unknown error: failed to get window name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    session_.w3c = c.w3c;
    EXPECT_EQ(Execute(ExecuteSwitchToWindow, Params(c.params)).message(), c.message);
  }
  // With both windows named, the lookup can finish, and the same request now ends in "no such
  // window". None of the failures moved the session or activated a window.
  second_->window_name = "second";
  EXPECT_EQ(Execute(ExecuteSwitchToWindow, Params(R"({"handle": "nobody"})")).code(), kNoSuchWindow);
  EXPECT_EQ(session_.current_window, "w1");
  EXPECT_THAT(browser_->activated, IsEmpty());
}

// Overrides are kept in the session and applied to a window when it is switched to. The list also
// fixes their order: geolocation, network, download.
TEST_F(SessionCommandsTest, SwitchedToWindowGetsTheSessionsOverrides) {
  session_.overridden_geoposition = std::make_unique<Geoposition>();
  session_.overridden_network_conditions = std::make_unique<NetworkConditions>();
  session_.headless_download_directory = "/tmp/downloads";
  ASSERT_TRUE(Execute(ExecuteSwitchToWindow, Params(R"({"handle": "VQwindow-w2"})")).IsOk());
  EXPECT_THAT(second_->overrides_applied, ElementsAre("geolocation", "network", "download"));
}

TEST_F(SessionCommandsTest, MobileEmulationAloneOnlyConnectsTheWindow) {
  browser_->mobile_emulation = true;
  ASSERT_TRUE(Execute(ExecuteSwitchToWindow, Params(R"({"handle": "VQwindow-w2"})")).IsOk());
  EXPECT_THAT(second_->overrides_applied, IsEmpty());

  // A window that cannot be reached is not switched to.
  first_->connect_status = Status(kDisconnected);
  EXPECT_EQ(Execute(ExecuteSwitchToWindow, Params(R"({"handle": "VQwindow-w1"})")).code(), kDisconnected);
  EXPECT_EQ(session_.current_window, "w2");
  EXPECT_THAT(browser_->activated, ElementsAre("w2"));
}

// Fractions are cut toward zero before the range check: 10.9 becomes 10, -0.5 becomes 0, and
// 2147483647.5 becomes 2147483647, which still fits. A setter sends only its own two keys.
TEST_F(SessionCommandsTest, LegacyPositionAndSize) {
  browser_->rect = WindowRect{1, 2, 300, 400};
  ASSERT_TRUE(Execute(ExecuteGetWindowPosition).IsOk());
  EXPECT_EQ(*value_, Params(R"({"x": 1, "y": 2})"));
  ASSERT_TRUE(Execute(ExecuteGetWindowSize).IsOk());
  EXPECT_EQ(*value_, Params(R"({"width": 300, "height": 400})"));

  ASSERT_TRUE(Execute(ExecuteSetWindowPosition, Params(R"({"x": 10.9, "y": -3})")).IsOk());
  ASSERT_TRUE(Execute(ExecuteSetWindowSize, Params(R"({"width": 2147483647.5, "height": -0.5})")).IsOk());
  ASSERT_EQ(browser_->rects_set.size(), 2u);
  EXPECT_EQ(browser_->rects_set[0], Params(R"({"x": 10, "y": -3})"));
  EXPECT_EQ(browser_->rects_set[1], Params(R"({"width": 2147483647, "height": 0})"));
}

// A missing, textual or null number gives one message for the pair, while a number outside 32 bits
// is reported by its own key. The limits are tested one step beyond each end, at 2147483648 and
// -2147483649.
TEST_F(SessionCommandsTest, LegacyPositionAndSizeRefuseBadNumbers) {
  const struct {
    bool position;
    const char* params;
    const char* message;
  } cases[] = {
      {true, R"({"x": 1})", "invalid argument: missing or invalid 'x' or 'y'"},
      {true, R"({"x": "1", "y": 1})", "invalid argument: missing or invalid 'x' or 'y'"},
      {false, R"({"width": 1, "height": null})", "invalid argument: missing or invalid 'width' or 'height'"},
      {true, R"({"x": 1, "y": 2147483648})", "invalid argument: 'y' must be a finite number within the 32-bit range"},
      {false, R"({"width": -2147483649, "height": 1})",
       "invalid argument: 'width' must be a finite number within the 32-bit range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(Execute(c.position ? SessionCommand(ExecuteSetWindowPosition) : SessionCommand(ExecuteSetWindowSize),
                      Params(c.params))
                  .message(),
              c.message);
  }
  // The JSON reader gives no infinities, but a dictionary may hold one.
  ostrel::DictionaryValue infinite = Params(R"({"width": 1})");
  infinite.SetDouble("height", std::numeric_limits<double>::infinity());
  EXPECT_EQ(Execute(ExecuteSetWindowSize, infinite).message(),
            "invalid argument: 'height' must be a finite number within the 32-bit range");
  // No refused request reached the browser, not even with its valid half.
  EXPECT_THAT(browser_->rects_set, IsEmpty());
}

}  // namespace
