/*
 * Runs the commands for geolocation, network conditions, window rectangles, permissions and
 * casting, and checks what they answer, what they leave in the session and what reached the
 * browser. One fixture uses a stub view and a stub browser that record their requests. The other
 * connects a WebViewImpl to a fake DevTools browser, because sinks and issues arrive there as
 * events. Both have a Run helper that clears the last value, parses the parameters from JSON and
 * calls the command through a pointer. The parameter tests also check that bad input never reached
 * the browser.
 */
#include "velmoradriver/emulation_commands.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_browser.h"
#include "tests/fakes/stub_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "tests/fakes/test_driver_network.h"
#include "velmoradriver/cast_commands.h"
#include "velmoradriver/halvex/browser_info.h"
#include "velmoradriver/halvex/devtools_client_impl.h"
#include "velmoradriver/halvex/geoposition.h"
#include "velmoradriver/halvex/network_conditions.h"
#include "velmoradriver/halvex/web_view_impl.h"
#include "velmoradriver/net/timeout.h"
#include "velmoradriver/permission_commands.h"
#include "velmoradriver/session.h"
#include "velmoradriver/window_rect_commands.h"

namespace {

using ::testing::ElementsAre;

// The expected strings below have their keys in alphabetical order, as the written JSON does,
// whatever order they were set in.
std::string ToJson(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::Write(value, &json);
  return json;
}

// `json` must hold a dictionary, as Run dereferences the result at once.
std::unique_ptr<ostrel::DictionaryValue> Params(const std::string& json) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(json);
  EXPECT_TRUE(value && value->is_dict()) << json;
  // The cast relies on the is_dict() check above. release() hands the object over to the returned
  // pointer, so it has one owner throughout.
  return std::unique_ptr<ostrel::DictionaryValue>(static_cast<ostrel::DictionaryValue*>(value.release()));
}

// A page that records the overrides it is given and answers `result`.
class OverridingWebView : public StubWebView {
 public:
  OverridingWebView() : StubWebView("page-1") {}

  Status OverrideGeolocation(const Geoposition& geoposition) override {
    // Recorded whatever `result` is, so a refused override also counts as sent.
    geolocations.push_back(geoposition);
    return result;
  }
  Status OverrideNetworkConditions(const NetworkConditions& network_conditions) override {
    network_conditions_sent.push_back(network_conditions);
    return result;
  }

  // Tests set an error here to play a browser that refuses the override.
  Status result = Status(kOk);
  std::vector<Geoposition> geolocations;
  std::vector<NetworkConditions> network_conditions_sent;
};

// A browser with one window whose size the screen limits to 1000 x 800, and
// that remembers what it was asked.
class WindowBrowser : public StubBrowser {
 public:
  Status GetWindowRect(const std::string& target_id, WindowRect* rect) override {
    calls.push_back("get " + target_id);
    *rect = rect_;
    return Status(kOk);
  }
  // Changes just the keys it is given, so "{}" leaves the rectangle as it is, and caps the size: a
  // width of 2147483647 becomes 1000. This lets a test tell the browser's rectangle from the
  // requested one.
  Status SetWindowRect(const std::string& target_id, const ostrel::DictionaryValue& params) override {
    calls.push_back("set " + target_id + " " + ToJson(params));
    if (const ostrel::Value* x = params.FindKey("x")) rect_.x = x->GetInt();
    if (const ostrel::Value* y = params.FindKey("y")) rect_.y = y->GetInt();
    if (const ostrel::Value* width = params.FindKey("width")) rect_.width = std::min(width->GetInt(), 1000);
    if (const ostrel::Value* height = params.FindKey("height")) rect_.height = std::min(height->GetInt(), 800);
    return Status(kOk);
  }
  Status MaximizeWindow(const std::string& target_id) override { return ChangeState("maximize", target_id); }
  Status MinimizeWindow(const std::string& target_id) override { return ChangeState("minimize", target_id); }
  Status FullscreenWindow(const std::string& target_id) override { return ChangeState("fullscreen", target_id); }
  // Records the state as the number of its enum value and the view by its id, so one string shows
  // everything the command passed on.
  Status SetPermission(std::unique_ptr<ostrel::DictionaryValue> permission_descriptor, PermissionState desired_state,
                       bool one_realm, WebView* current_view) override {
    calls.push_back("permission " + ToJson(*permission_descriptor) + " " +
                    std::to_string(static_cast<int>(desired_state)) + " " + (one_realm ? "one realm" : "all realms") +
                    " " + current_view->GetId());
    return Status(kOk);
  }

  // Governs the three state changes below. Reading and setting the rectangle succeed regardless.
  Status state_result = Status(kOk);
  std::vector<std::string> calls;

 private:
  // The three states share one resulting rectangle, the full 1000 x 800 screen. A failed change is
  // recorded but leaves the rectangle alone.
  Status ChangeState(const std::string& change, const std::string& target_id) {
    calls.push_back(change + " " + target_id);
    if (state_result.IsOk()) rect_ = WindowRect{0, 0, 1000, 800};
    return state_result;
  }

  // What the first read of the rectangle reports before anything has been set.
  WindowRect rect_{10, 20, 640, 480};
};

class EmulationCommandsTest : public testing::Test {
 protected:
  EmulationCommandsTest() : session_("id", "host") {
    auto browser = std::make_unique<WindowBrowser>();
    // The session takes ownership on the next line, so this plain pointer is kept for the tests to
    // reach the stub. It stays valid as long as session_ holds the browser.
    browser_ = browser.get();
    session_.browser = std::move(browser);
    // The window commands pass this on as the target id, so it appears in the recorded calls.
    session_.current_window = "page-1";
  }

  Status Run(Status (*command)(Session*, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*,
                               Timeout*),
             const std::string& params_json) {
    // Cleared first, so a value found after the command was set by that command and not by an
    // earlier one.
    value_.reset();
    // The dictionary is a temporary that lives until the end of this statement, and so for the
    // whole command.
    return command(&session_, &view_, *Params(params_json), &value_, &timeout_);
  }

  Session session_;
  WindowBrowser* browser_;
  OverridingWebView view_;
  std::unique_ptr<ostrel::Value> value_;
  Timeout timeout_;
};

// `message` leaves out the "invalid argument: " prefix, which the loops add.
struct ErrorCase {
  const char* params;
  const char* message;
};

TEST_F(EmulationCommandsTest, GeolocationDefaultsItsAccuracyAndIsRecordedOnlyWhenTheBrowserTakesIt) {
  ASSERT_TRUE(Run(ExecuteSetGeolocation, R"({"location": {"latitude": 1, "longitude": 2.5}})").IsOk());
  ASSERT_EQ(view_.geolocations.size(), 1u);
  EXPECT_EQ(view_.geolocations[0].latitude, 1);
  EXPECT_EQ(view_.geolocations[0].longitude, 2.5);
  // No accuracy was given, so this is the default of the command.
  EXPECT_EQ(view_.geolocations[0].accuracy, 100);
  ASSERT_TRUE(session_.overridden_geoposition);
  EXPECT_EQ(session_.overridden_geoposition->longitude, 2.5);

  view_.result = Status(kUnknownError, "refused");
  EXPECT_EQ(Run(ExecuteSetGeolocation, R"({"location": {"latitude": 5, "longitude": 6, "accuracy": 3}})").message(),
            "unknown error: refused");
  // The refused position did reach the view with its own accuracy of 3, while the session still
  // has latitude 1 from the first call and not 5.
  EXPECT_EQ(view_.geolocations.back().accuracy, 3);
  EXPECT_EQ(session_.overridden_geoposition->latitude, 1);
}

// The parameters are judged in the order location, latitude, longitude, accuracy. A list is not a
// location, the string "1" is not a number, and a null accuracy is an error and does not bring in
// the default.
TEST_F(EmulationCommandsTest, GeolocationParameterErrors) {
  const ErrorCase cases[] = {
      {R"({})", "missing or invalid 'location'"},
      {R"({"location": [1, 2]})", "missing or invalid 'location'"},
      {R"({"location": {"longitude": 2}})", "missing or invalid 'location.latitude'"},
      {R"({"location": {"latitude": "1", "longitude": 2}})", "missing or invalid 'location.latitude'"},
      {R"({"location": {"latitude": 1}})", "missing or invalid 'location.longitude'"},
      {R"({"location": {"latitude": 1, "longitude": 2, "accuracy": null}})", "invalid 'accuracy'"},
  };
  for (const ErrorCase& error : cases) {
    Status status = Run(ExecuteSetGeolocation, error.params);
    EXPECT_EQ(status.code(), kInvalidArgument) << error.params;
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + error.message) << error.params;
  }
  // Checked after all the cases: none of them got as far as the browser or the session.
  EXPECT_TRUE(view_.geolocations.empty());
  EXPECT_FALSE(session_.overridden_geoposition);
}

// Makes four calls, whose conditions are then found at positions 0 to 3: one throughput for both
// directions, a pair with "offline", a name of the wrong type, and a preset.
TEST_F(EmulationCommandsTest, NetworkConditionsFromParametersOrAPreset) {
  ASSERT_TRUE(Run(ExecuteSetNetworkConditions, R"({"network_conditions": {"latency": 5, "throughput": 500}})").IsOk());
  ASSERT_TRUE(Run(ExecuteSetNetworkConditions,
                  R"({"network_conditions": {"latency": 1, "download_throughput": 2, "upload_throughput": 3,
                      "offline": true}})")
                  .IsOk());
  // A name that is not a string is passed over for the conditions.
  ASSERT_TRUE(Run(ExecuteSetNetworkConditions, R"({"network_name": 3, "network_conditions": {"latency": 7,
                      "throughput": 8}})")
                  .IsOk());
  ASSERT_TRUE(Run(ExecuteSetNetworkConditions, R"({"network_name": "Regular 3G"})").IsOk());

  ASSERT_EQ(view_.network_conditions_sent.size(), 4u);
  const NetworkConditions& throughput = view_.network_conditions_sent[0];
  EXPECT_EQ(throughput.latency, 5);
  EXPECT_EQ(throughput.download_throughput, 500);
  EXPECT_EQ(throughput.upload_throughput, 500);
  EXPECT_FALSE(throughput.offline);
  const NetworkConditions& pair = view_.network_conditions_sent[1];
  EXPECT_EQ(pair.download_throughput, 2);
  EXPECT_EQ(pair.upload_throughput, 3);
  EXPECT_TRUE(pair.offline);
  EXPECT_EQ(view_.network_conditions_sent[2].latency, 7);
  // The preset is looked up here and not written out in numbers, so the test holds when the table
  // of presets changes.
  NetworkConditions preset;
  ASSERT_TRUE(FindPresetNetwork("Regular 3G", &preset).IsOk());
  EXPECT_EQ(view_.network_conditions_sent[3].latency, preset.latency);
  EXPECT_EQ(view_.network_conditions_sent[3].download_throughput, preset.download_throughput);
  ASSERT_TRUE(session_.overridden_network_conditions);
  // Each successful call replaces the session's override, so the last one is what remains.
  EXPECT_EQ(session_.overridden_network_conditions->latency, preset.latency);
}

TEST_F(EmulationCommandsTest, BadNetworkConditionsLeaveTheSessionsOverride) {
  // Gives the session an override for the failing calls below to leave untouched.
  ASSERT_TRUE(Run(ExecuteSetNetworkConditions, R"({"network_conditions": {"latency": 5, "throughput": 500}})").IsOk());
  // One valid direction is not enough: a pair with a null upload is invalid, and a download alone
  // counts as a missing pair. For "offline" the number 0 is not taken for false.
  const ErrorCase cases[] = {
      {R"({})", "either 'network_conditions' or 'network_name' must be supplied"},
      {R"({"network_conditions": {"throughput": 1}})", "invalid 'network_conditions' is missing 'latency'"},
      {R"({"network_conditions": {"latency": 1, "throughput": "1"}})", "invalid 'throughput'"},
      {R"({"network_conditions": {"latency": 1, "download_throughput": 1, "upload_throughput": null}})",
       "invalid 'download_throughput' or 'upload_throughput'"},
      {R"({"network_conditions": {"latency": 1, "download_throughput": 1}})",
       "invalid 'network_conditions' is missing 'throughput' or 'download_throughput'/'upload_throughput' pair"},
      {R"({"network_conditions": {"latency": 1, "throughput": 1, "offline": 0}})", "invalid 'offline'"},
  };
  for (const ErrorCase& error : cases) {
    Status status = Run(ExecuteSetNetworkConditions, error.params);
    EXPECT_EQ(status.code(), kInvalidArgument) << error.params;
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + error.message) << error.params;
  }
  NetworkConditions unknown;
  Status lookup = FindPresetNetwork("Carrier pigeon", &unknown);
  ASSERT_TRUE(lookup.IsError());
  // The command passes on the lookup's own message, so the two are compared instead of repeating
  // the text.
  EXPECT_EQ(Run(ExecuteSetNetworkConditions, R"({"network_name": "Carrier pigeon"})").message(), lookup.message());

  // Just the first, valid call reached the browser; neither the bad conditions nor the unknown
  // name did.
  EXPECT_EQ(view_.network_conditions_sent.size(), 1u);
  ASSERT_TRUE(session_.overridden_network_conditions);
  EXPECT_EQ(session_.overridden_network_conditions->latency, 5);
}

// The command reports the error, yet the session has the new latency of 9. A refused geolocation,
// by contrast, is not recorded.
TEST_F(EmulationCommandsTest, NetworkConditionsRefusedByTheBrowserAreStillKeptForLaterWindows) {
  view_.result = Status(kUnknownError, "refused");
  EXPECT_TRUE(Run(ExecuteSetNetworkConditions, R"({"network_conditions": {"latency": 9, "throughput": 1}})").IsError());
  ASSERT_TRUE(session_.overridden_network_conditions);
  EXPECT_EQ(session_.overridden_network_conditions->latency, 9);
}

TEST_F(EmulationCommandsTest, DeletingNetworkConditionsSendsNoThrottlingAndForgetsThemOnlyOnSuccess) {
  ASSERT_TRUE(Run(ExecuteSetNetworkConditions, R"({"network_conditions": {"latency": 5, "throughput": 500}})").IsOk());
  // With the browser refusing, the delete must fail and leave the override in the session, so that
  // it can be tried again.
  view_.result = Status(kUnknownError, "refused");
  EXPECT_TRUE(Run(ExecuteDeleteNetworkConditions, "{}").IsError());
  EXPECT_TRUE(session_.overridden_network_conditions);

  view_.result = Status(kOk);
  ASSERT_TRUE(Run(ExecuteDeleteNetworkConditions, "{}").IsOk());
  EXPECT_FALSE(session_.overridden_network_conditions);
  NetworkConditions no_throttling;
  ASSERT_TRUE(FindPresetNetwork("No throttling", &no_throttling).IsOk());
  // Deleting sends a preset instead of switching the emulation off, so the last conditions sent
  // must equal that preset.
  EXPECT_EQ(view_.network_conditions_sent.back().download_throughput, no_throttling.download_throughput);
  EXPECT_EQ(view_.network_conditions_sent.back().latency, no_throttling.latency);
}

// x goes with y and width with height: if one of a pair is absent or null, neither is sent.
// Fractions are cut toward zero, so 10.9 becomes 10 and -3.7 becomes -3.
TEST_F(EmulationCommandsTest, WindowRectSendsCompletePairsTruncatedAndAnswersWhatTheBrowserThenReports) {
  ASSERT_TRUE(Run(ExecuteGetWindowRect, "{}").IsOk());
  EXPECT_EQ(ToJson(*value_), R"({"height":480,"width":640,"x":10,"y":20})");

  // y is missing, so the browser gets "{}". The rectangle is still read back for the reply.
  ASSERT_TRUE(Run(ExecuteSetWindowRect, R"({"x": 10})").IsOk());
  // The position pair is complete and is sent; the null width takes the height of 5 down with it.
  ASSERT_TRUE(Run(ExecuteSetWindowRect, R"({"x": 10.9, "y": -3.7, "width": null, "height": 5})").IsOk());
  // 2147483647 is the largest 32-bit integer and still passes the range check.
  ASSERT_TRUE(Run(ExecuteSetWindowRect, R"({"width": 2147483647, "height": 700.2})").IsOk());
  // The screen limits the width; the reply is the browser's, not the request.
  EXPECT_EQ(ToJson(*value_), R"({"height":700,"width":1000,"x":10,"y":-3})");
  EXPECT_THAT(browser_->calls,
              ElementsAre("get page-1", "set page-1 {}", "get page-1", "set page-1 {\"x\":10,\"y\":-3}", "get page-1",
                          "set page-1 {\"height\":700,\"width\":2147483647}", "get page-1"));
}

// The limits are those of a 32-bit integer, tried one step beyond at each end. Negative positions
// are allowed but negative sizes are not. The range is checked before the fraction is cut:
// 2147483647.5 fails although it would become 2147483647. A value is checked even when its partner
// is missing, as the last case shows.
TEST_F(EmulationCommandsTest, WindowRectParameterErrors) {
  const ErrorCase cases[] = {
      {R"({"x": "10", "y": 1})", "'x' must be a number"},
      {R"({"x": 1, "y": true})", "'y' must be a number"},
      {R"({"width": [1], "height": 1})", "'width' must be a number"},
      {R"({"width": 1, "height": {}})", "'height' must be a number"},
      {R"({"x": 2147483648, "y": 0})", "'x' out of range"},
      {R"({"x": 0, "y": -2147483649})", "'y' out of range"},
      {R"({"width": -1, "height": 100})", "'width' out of range"},
      {R"({"width": 1, "height": 2147483647.5})", "'height' out of range"},
      // The first bad key in the order x, y, width, height decides.
      {R"({"height": "a", "x": -1e10})", "'x' out of range"},
  };
  for (const ErrorCase& error : cases) {
    Status status = Run(ExecuteSetWindowRect, error.params);
    EXPECT_EQ(status.code(), kInvalidArgument) << error.params;
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + error.message) << error.params;
  }
  EXPECT_TRUE(browser_->calls.empty());
}

// The reply is read back from the browser after the change, so each command leaves two entries:
// the change and a "get".
TEST_F(EmulationCommandsTest, WindowStatesChangeTheCurrentWindowAndAnswerItsNewRect) {
  ASSERT_TRUE(Run(ExecuteMaximizeWindow, "{}").IsOk());
  EXPECT_EQ(ToJson(*value_), R"({"height":800,"width":1000,"x":0,"y":0})");
  ASSERT_TRUE(Run(ExecuteMinimizeWindow, "{}").IsOk());
  ASSERT_TRUE(Run(ExecuteFullscreenWindow, "{}").IsOk());
  EXPECT_THAT(browser_->calls, ElementsAre("maximize page-1", "get page-1", "minimize page-1", "get page-1",
                                           "fullscreen page-1", "get page-1"));

  browser_->calls.clear();
  browser_->state_result = Status(kUnknownError, "no window");
  EXPECT_EQ(Run(ExecuteFullscreenWindow, "{}").message(), "unknown error: no window");
  // After a failed change the rectangle is not asked for, so there is no value and no "get" entry.
  EXPECT_FALSE(value_);
  EXPECT_THAT(browser_->calls, ElementsAre("fullscreen page-1"));
}

// The numbers in the entries are the states: 0 for granted, 1 for denied, 2 for prompt. Without
// "oneRealm" the permission applies to all realms. Extra keys in the descriptor, such as "sysex",
// go along unchanged.
TEST_F(EmulationCommandsTest, PermissionsGoToTheBrowserWithTheirDescriptorStateAndRealm) {
  ASSERT_TRUE(Run(ExecuteSetPermission, R"({"descriptor": {"name": "geolocation"}, "state": "granted"})").IsOk());
  ASSERT_TRUE(Run(ExecuteSetPermission,
                  R"({"descriptor": {"name": "midi", "sysex": true}, "state": "denied", "oneRealm": true})")
                  .IsOk());
  ASSERT_TRUE(Run(ExecuteSetPermission, R"({"descriptor": {"name": "camera"}, "state": "prompt"})").IsOk());
  EXPECT_THAT(browser_->calls, ElementsAre("permission {\"name\":\"geolocation\"} 0 all realms page-1",
                                           "permission {\"name\":\"midi\",\"sysex\":true} 1 one realm page-1",
                                           "permission {\"name\":\"camera\"} 2 all realms page-1"));
}

// The descriptor, its name and the type of the state come first, then the type of "oneRealm", and
// last the state's value. The fourth case has both a bad "oneRealm" and the unknown "Granted" and
// reports the former; the fifth shows that state names are case-sensitive.
TEST_F(EmulationCommandsTest, PermissionParameterErrorsInTheirOrder) {
  const ErrorCase cases[] = {
      {R"({"state": "granted"})", "no descriptor dictionary"},
      {R"({"descriptor": {"name": 1}, "state": "granted"})", "no name in descriptor"},
      {R"({"descriptor": {"name": "camera"}, "state": 0})", "no permission state"},
      {R"({"descriptor": {"name": "camera"}, "state": "Granted", "oneRealm": "yes"})",
       "oneRealm defined but not a boolean"},
      {R"({"descriptor": {"name": "camera"}, "state": "Granted"})", "unrecognized permission state"},
  };
  for (const ErrorCase& error : cases) {
    Status status = Run(ExecuteSetPermission, error.params);
    EXPECT_EQ(status.code(), kInvalidArgument) << error.params;
    EXPECT_EQ(status.message(), std::string("invalid argument: ") + error.message) << error.params;
  }
  EXPECT_TRUE(browser_->calls.empty());
}

// The Cast commands against a scripted browser page: its commands pass the
// parameters through unchanged, and the sinks and issue come from its events.
// A sink named "unknown" is refused; one named "announce" makes the page
// report a sink and an issue.
class CastCommandsTest : public testing::Test {
 protected:
  CastCommandsTest() : session_("id", "host") {
    // The id is the one at the end of the socket's address below, so the client finds this page.
    fake_.AddTarget({"page-1", "page", "http://127.0.0.1/"});
    fake_.SetScript([this](const FakeDevToolsBrowser::Command& command) -> std::vector<std::string> {
      // lock_ guards received_, which this script fills and Received() reads.
      std::lock_guard<std::mutex> hold(lock_);
      // True for methods that do not begin with "Cast.". They get an empty result and are not
      // recorded, so the traffic of connecting does not show up in the expectations.
      if (command.method.rfind("Cast.", 0) != 0) return {FakeDevToolsBrowser::Result(command, {})};
      // Recorded before the answer is chosen, so a refused command is listed as well.
      received_.push_back(command.method + " " + ToJson(*command.params));
      std::string sink;
      command.params->GetString("sinkName", &sink);
      if (sink == "unknown") return {FakeDevToolsBrowser::Error(command, -32000, "Sink not found")};
      // Events ahead of the answer, so that the page has them once the
      // command returns.
      if (sink == "announce") return {SinksEvent(), IssueEvent(), FakeDevToolsBrowser::Result(command, {})};
      return {FakeDevToolsBrowser::Result(command, {})};
    });
    auto client = std::make_unique<DevToolsClientImpl>(
        network_.socket_factory(), "ws://127.0.0.1:" + std::to_string(fake_.port()) + "/devtools/page/page-1",
        "page-1");
    view_ =
        std::make_unique<WebViewImpl>("page-1", true, nullptr, &browser_info_, std::move(client), nullptr, "normal");
    // A constructor cannot use ASSERT, which returns from its function, so a failed connection is
    // reported here without ending the test.
    EXPECT_TRUE(view_->ConnectIfNecessary().IsOk());
  }

  Status Run(Status (*command)(Session*, WebView*, const ostrel::DictionaryValue&, std::unique_ptr<ostrel::Value>*,
                               Timeout*),
             const std::string& params_json) {
    value_.reset();
    // A fresh timeout for each command, so the time one takes does not count against the next.
    Timeout timeout;
    return command(&session_, view_.get(), *Params(params_json), &value_, &timeout);
  }

  static std::string SinksEvent() {
    ostrel::DictionaryValue sinks;
    // The sink has an "id" and a "session" besides its name, so the test can see that the whole
    // entry reaches the caller.
    sinks.Set("sinks", ostrel::JsonReader::Read(R"([{"name": "Living room", "id": "s1", "session": "x"}])"));
    return FakeDevToolsBrowser::Event("Cast.sinksUpdated", sinks);
  }

  static std::string IssueEvent() {
    ostrel::DictionaryValue issue;
    issue.SetString("issueMessage", "Casting is blocked");
    return FakeDevToolsBrowser::Event("Cast.issueUpdated", issue);
  }

  // Returns a copy made under the lock, which the test can change and read without holding it.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
  }

  TestDriverNetwork network_;
  FakeDevToolsBrowser fake_;
  // The view is given the address of this object, so it is declared before view_ and outlives it.
  BrowserInfo browser_info_;
  Session session_;
  std::unique_ptr<WebViewImpl> view_;
  std::unique_ptr<ostrel::Value> value_;
  std::mutex lock_;
  std::vector<std::string> received_;
};

TEST_F(CastCommandsTest, CommandsPassTheirParametersThroughAndTheBrowsersErrorsBack) {
  // "extra" is no parameter the command needs; it must still arrive, since the dictionary is
  // passed on whole.
  ASSERT_TRUE(Run(ExecuteSetSinkToUse, R"({"sinkName": "Living room", "extra": [1]})").IsOk());
  ASSERT_TRUE(Run(ExecuteStartTabMirroring, R"({"sinkName": "Living room"})").IsOk());
  ASSERT_TRUE(Run(ExecuteStopCasting, R"({"sinkName": "Living room"})").IsOk());
  Status refused = Run(ExecuteSetSinkToUse, R"({"sinkName": "unknown"})");
  EXPECT_TRUE(refused.IsError());
  // Looks for the browser's text inside the message, leaving room for what is put around it on the
  // way.
  EXPECT_THAT(refused.message(), testing::HasSubstr("Sink not found"));
  std::vector<std::string> received = Received();
  // The tracker enables Cast when the page is first asked for it.
  received.erase(std::remove(received.begin(), received.end(), "Cast.enable {}"), received.end());
  // Four entries in the order of the calls, the refused one included.
  EXPECT_THAT(received, ElementsAre(R"(Cast.setSinkToUse {"extra":[1],"sinkName":"Living room"})",
                                    R"(Cast.startTabMirroring {"sinkName":"Living room"})",
                                    R"(Cast.stopCasting {"sinkName":"Living room"})",
                                    R"(Cast.setSinkToUse {"sinkName":"unknown"})"));
}

TEST_F(CastCommandsTest, SinksAndIssueAreWhatTheBrowsersEventsLastSaid) {
  // Before the page has reported anything the answers are an empty list and an empty string, not
  // errors or missing values.
  ASSERT_TRUE(Run(ExecuteGetSinks, "{}").IsOk());
  EXPECT_EQ(ToJson(*value_), "[]");
  ASSERT_TRUE(Run(ExecuteGetIssueMessage, "{}").IsOk());
  EXPECT_EQ(ToJson(*value_), "\"\"");

  // The fake sends both events ahead of its answer, so they have been taken in by the time this
  // returns and the reads below need no waiting.
  ASSERT_TRUE(Run(ExecuteStartTabMirroring, R"({"sinkName": "announce"})").IsOk());
  ASSERT_TRUE(Run(ExecuteGetSinks, "{}").IsOk());
  EXPECT_EQ(ToJson(*value_), R"([{"id":"s1","name":"Living room","session":"x"}])");
  ASSERT_TRUE(Run(ExecuteGetIssueMessage, "{}").IsOk());
  EXPECT_EQ(ToJson(*value_), R"("Casting is blocked")");
}

}  // namespace
