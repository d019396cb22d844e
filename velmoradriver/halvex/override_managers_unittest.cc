/*
 * Checks against a fake DevTools client which commands four override managers send, and when. A
 * table of factories takes three of them through one shared scenario of connecting and navigating;
 * the other tests cover parameters, failures and which setting survives them. The usual pattern is
 * to script a response, trigger the manager directly or through a client event, compare the
 * recorded commands, then clear the record before the next phase. The client is declared ahead of
 * the managers because they are built with a pointer to it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/device_metrics.h"
#include "velmoradriver/halvex/download_directory_override_manager.h"
#include "velmoradriver/halvex/geolocation_override_manager.h"
#include "velmoradriver/halvex/mobile_emulation_override_manager.h"
#include "velmoradriver/halvex/network_conditions_override_manager.h"

namespace {

using Methods = std::vector<std::string>;

// A null parent_id leaves out "frame.parentId", and its absence is what marks the event as a
// navigation of the main frame.
ostrel::DictionaryValue FrameNavigated(const char* parent_id) {
  ostrel::DictionaryValue params;
  params.SetString("frame.id", "frame");
  if (parent_id) {
    params.SetString("frame.parentId", parent_id);
  }
  return params;
}

// Sets a default response rather than a single queued one, so it answers repeated queries until it
// is set again.
void AnswerCanEmulate(FakeDevToolsClient* client, bool can_emulate) {
  FakeDevToolsResponse response;
  response.result.SetBoolean("result", can_emulate);
  client->SetDefaultResponse("Network.canEmulateNetworkConditions", response);
}

// The params of the first `method` command sent, as compact JSON.
std::string ParamsOf(const FakeDevToolsClient& client, const std::string& method) {
  // Because the first match wins, tests that send a command twice must clear the record in
  // between, or they compare the older parameters.
  for (const auto& command : client.sent_commands()) {
    std::string json;
    if (command.method == method && ostrel::JsonWriter::Write(*command.params, &json)) {
      return json;
    }
  }
  // This text is not JSON, so a comparison with expected parameters fails with a readable reason.
  return "not sent";
}

// A manager with a setting in force, and the commands one application sends.
struct ReapplyingManager {
  const char* name;
  // Returns the common listener type so that one table can hold unrelated managers. Putting the
  // setting in force may already send commands.
  std::function<std::unique_ptr<DevToolsEventListener>(FakeDevToolsClient*)> make;
  // In sending order, since it is compared with the whole list of recorded methods.
  Methods one_application;
};

// Lives at namespace scope because the manager holds a pointer to the metrics, which must stay
// valid after the factory has returned.
const DeviceMetrics kTouchPhone(360, 640, 3, true, true);

const ReapplyingManager kReapplyingManagers[] = {
    {"mobile emulation",
     [](FakeDevToolsClient* client) { return std::make_unique<MobileEmulationOverrideManager>(client, &kTouchPhone); },
     {"Page.setDeviceMetricsOverride", "Emulation.setTouchEmulationEnabled"}},
    {"geolocation",
     [](FakeDevToolsClient* client) {
       auto manager = std::make_unique<GeolocationOverrideManager>(client);
       EXPECT_TRUE(manager->OverrideGeolocation({1, 2, 3}).IsOk());
       return manager;
     },
     {"Page.setGeolocationOverride"}},
    {"network conditions",
     [](FakeDevToolsClient* client) {
       // Must come before the override, which first asks whether emulation is possible. The same
       // default answers the later queries on connection and on navigation.
       AnswerCanEmulate(client, true);
       auto manager = std::make_unique<NetworkConditionsOverrideManager>(client);
       EXPECT_TRUE(manager->OverrideNetworkConditions({false, 100, 768000, 768000}).IsOk());
       return manager;
     },
     {"Network.enable", "Network.canEmulateNetworkConditions", "Network.emulateNetworkConditions"}},
};

TEST(OverrideManagersTest, ReapplyOnConnectionAndMainFrameNavigationOnly) {
  for (const ReapplyingManager& m : kReapplyingManagers) {
    SCOPED_TRACE(m.name);
    FakeDevToolsClient client;
    std::unique_ptr<DevToolsEventListener> manager = m.make(&client);
    // Two of the factories have already sent commands while applying their setting; left in the
    // record, these would be counted with those of the connection.
    client.ClearSentCommands();

    ASSERT_TRUE(client.Connect().IsOk());
    EXPECT_EQ(m.one_application, client.SentMethods());
    client.ClearSentCommands();

    ASSERT_TRUE(client.DeliverEvent("Page.frameNavigated", FrameNavigated(nullptr)).IsOk());
    EXPECT_EQ(m.one_application, client.SentMethods());
    client.ClearSentCommands();

    // The parent id makes this a child frame's navigation. It shares one check with the load
    // event, so a command caused by either would show up.
    ASSERT_TRUE(client.DeliverEvent("Page.frameNavigated", FrameNavigated("main")).IsOk());
    ASSERT_TRUE(client.DeliverEvent("Page.loadEventFired", ostrel::DictionaryValue()).IsOk());
    EXPECT_EQ(Methods{}, client.SentMethods());
  }
}

TEST(OverrideManagersTest, WithoutASettingNothingIsSent) {
  FakeDevToolsClient client;
  MobileEmulationOverrideManager mobile(&client, nullptr);
  GeolocationOverrideManager geolocation(&client);
  NetworkConditionsOverrideManager network(&client);
  DownloadDirectoryOverrideManager download(&client);
  // Without metrics the mobile manager does not even listen.
  EXPECT_EQ(3u, client.listeners().size());
  EXPECT_FALSE(mobile.HasOverrideMetrics());
  EXPECT_FALSE(mobile.IsEmulatingTouch());
  // Having nothing to restore counts as success. The record is not cleared in this test, so the
  // last check covers this call too.
  EXPECT_TRUE(mobile.RestoreOverrideMetrics().IsOk());

  ASSERT_TRUE(client.Connect().IsOk());
  ASSERT_TRUE(client.DeliverEvent("Page.frameNavigated", FrameNavigated(nullptr)).IsOk());
  EXPECT_EQ(Methods{}, client.SentMethods());
}

TEST(MobileEmulationOverrideManagerTest, SendsTheMetricsAndTouchOnlyWhenEmulatingTouch) {
  FakeDevToolsClient client;
  const DeviceMetrics laptop(1280, 800, 1.5, false, false);
  MobileEmulationOverrideManager manager(&client, &laptop);
  EXPECT_TRUE(manager.HasOverrideMetrics());
  EXPECT_FALSE(manager.IsEmulatingTouch());
  // Comparing addresses shows that the manager refers to the caller's object and not to a copy, so
  // the metrics must outlive it.
  EXPECT_EQ(&laptop, manager.GetDeviceMetrics());

  ASSERT_TRUE(manager.RestoreOverrideMetrics().IsOk());
  EXPECT_EQ(Methods{"Page.setDeviceMetricsOverride"}, client.SentMethods());
  EXPECT_EQ(R"({"deviceScaleFactor":1.5,"fitWindow":false,"fontScaleFactor":1.0,"height":800,"mobile":false,)"
            R"("textAutosizing":true,"width":1280})",
            ParamsOf(client, "Page.setDeviceMetricsOverride"));

  client.ClearSentCommands();
  // The first of the two commands for a touch device fails, so its error is returned and the touch
  // command that would follow is not sent.
  client.AddResponse("Page.setDeviceMetricsOverride", Status(kUnknownError, "no"));
  MobileEmulationOverrideManager touch(&client, &kTouchPhone);
  EXPECT_EQ(kUnknownError, touch.RestoreOverrideMetrics().code());
  EXPECT_EQ(Methods{"Page.setDeviceMetricsOverride"}, client.SentMethods());
}

TEST(GeolocationOverrideManagerTest, AppliesAtOnceAndKeepsTheLatest) {
  FakeDevToolsClient client;
  GeolocationOverrideManager manager(&client);
  ASSERT_TRUE(manager.OverrideGeolocation({48.5, -2.25, 10}).IsOk());
  EXPECT_EQ(R"({"accuracy":10.0,"latitude":48.5,"longitude":-2.25})", ParamsOf(client, "Page.setGeolocationOverride"));

  // The failure is used up by the next call. The refused position {1, 1, 1} still replaces {48.5,
  // -2.25, 10}, and the connection below sends it again, unlike refused network conditions, which
  // are dropped.
  client.AddResponse("Page.setGeolocationOverride", Status(kUnknownError, "refused"));
  EXPECT_EQ(kUnknownError, manager.OverrideGeolocation({1, 1, 1}).code());
  client.ClearSentCommands();
  ASSERT_TRUE(client.Connect().IsOk());
  EXPECT_EQ(R"({"accuracy":1.0,"latitude":1.0,"longitude":1.0})", ParamsOf(client, "Page.setGeolocationOverride"));
}

TEST(NetworkConditionsOverrideManagerTest, KeepsOnlyConditionsThatWereApplied) {
  FakeDevToolsClient client;
  NetworkConditionsOverrideManager manager(&client);
  AnswerCanEmulate(&client, true);
  // The fields are offline, latency, download and upload throughput in that order, so 1024 is
  // expected as the download value and 2048 as the upload value.
  ASSERT_TRUE(manager.OverrideNetworkConditions({true, 5, 1024, 2048}).IsOk());
  EXPECT_EQ(R"({"downloadThroughput":1024.0,"latency":5.0,"offline":true,"uploadThroughput":2048.0})",
            ParamsOf(client, "Network.emulateNetworkConditions"));

  // The query itself still succeeds; it is the answer false that becomes an error.
  AnswerCanEmulate(&client, false);
  Status status = manager.OverrideNetworkConditions({false, 1, 1, 1});
  EXPECT_EQ(kUnknownError, status.code());
  EXPECT_NE(std::string::npos, status.message().find("Cannot emulate network conditions"));

  // The refused conditions were not kept: the earlier ones are re-applied.
  AnswerCanEmulate(&client, true);
  // The first application sent identical parameters, so without this the check below would pass
  // even if nothing were re-applied.
  client.ClearSentCommands();
  ASSERT_TRUE(client.Connect().IsOk());
  EXPECT_EQ(R"({"downloadThroughput":1024.0,"latency":5.0,"offline":true,"uploadThroughput":2048.0})",
            ParamsOf(client, "Network.emulateNetworkConditions"));
}

TEST(NetworkConditionsOverrideManagerTest, UndecidableEmulationIsAnError) {
  struct Case {
    const char* name;
    FakeDevToolsResponse response;
  };
  // Both cases start with a default response. One then gets an error status, the other a string
  // where a boolean is expected.
  Case cases[2] = {{"command fails", {}}, {"no boolean result", {}}};
  cases[0].response.status = Status(kDisconnected, "gone");
  cases[1].response.result.SetString("result", "yes");
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevToolsClient client;
    NetworkConditionsOverrideManager manager(&client);
    // Moves the response out of the case, which is why the loop takes its cases by non-const
    // reference.
    client.AddResponse("Network.canEmulateNetworkConditions", std::move(c.response));
    Status status = manager.OverrideNetworkConditions({});
    // The kDisconnected status of the first case is not passed through; both cases end in the same
    // code.
    EXPECT_EQ(kUnknownError, status.code());
    EXPECT_NE(std::string::npos, status.message().find("unable to detect if halvex can emulate network conditions"));
    // The list stops at the query: without a clear answer, no emulation command is sent.
    EXPECT_EQ((Methods{"Network.enable", "Network.canEmulateNetworkConditions"}), client.SentMethods());
  }
}

TEST(DownloadDirectoryOverrideManagerTest, WaitsForTheConnection) {
  FakeDevToolsClient client;
  DownloadDirectoryOverrideManager manager(&client);
  // Before the connection the directory is only remembered, and the call still reports success.
  ASSERT_TRUE(manager.OverrideDownloadDirectoryIfNeeded("/tmp/before").IsOk());
  EXPECT_EQ(Methods{}, client.SentMethods());

  ASSERT_TRUE(client.Connect().IsOk());
  EXPECT_EQ(R"({"behavior":"allow","downloadPath":"/tmp/before"})", ParamsOf(client, "Browser.setDownloadBehavior"));
  client.ClearSentCommands();

  // Once connected, a new directory is sent at once, without waiting for another connection.
  ASSERT_TRUE(manager.OverrideDownloadDirectoryIfNeeded("/tmp/after").IsOk());
  EXPECT_EQ(R"({"behavior":"allow","downloadPath":"/tmp/after"})", ParamsOf(client, "Browser.setDownloadBehavior"));
  client.ClearSentCommands();

  // Unlike the managers in the table, this one does not send its setting again when the main frame
  // navigates.
  ASSERT_TRUE(client.DeliverEvent("Page.frameNavigated", FrameNavigated(nullptr)).IsOk());
  EXPECT_EQ(Methods{}, client.SentMethods());
}

}  // namespace
