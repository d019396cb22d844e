/*
 * Runs CastTracker against a fake client that records the commands sent, answers them as told and
 * delivers events by hand.
 */
#include "velmoradriver/halvex/cast_tracker.h"

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"

namespace {

TEST(CastTrackerTest, ConnectsAndEnablesCastEvenWhenTheBrowserRefuses) {
  FakeDevToolsClient client;
  client.AddResponse("Cast.enable", Status(kUnknownError, "'Cast.enable' wasn't found"));
  // The tracker registers itself with the client, so the client is declared first and outlives it.
  CastTracker tracker(&client);
  EXPECT_TRUE(client.is_connected());
  EXPECT_EQ(std::vector<std::string>{"Cast.enable"}, client.SentMethods());
  EXPECT_EQ(ostrel::ListValue(), tracker.sinks());
  EXPECT_EQ(ostrel::Value(""), tracker.issue());
}

TEST(CastTrackerTest, KeepsTheLatestReports) {
  FakeDevToolsClient client;
  CastTracker tracker(&client);

  ostrel::DictionaryValue sinks_update;
  // A string serves as well as a list, because the tracker copies whatever value the key holds.
  sinks_update.Set("sinks", ostrel::Value("not a list"));
  ASSERT_TRUE(client.DeliverEvent("Cast.sinksUpdated", sinks_update).IsOk());
  // An event without the key leaves the last value in place.
  ASSERT_TRUE(client.DeliverEvent("Cast.sinksUpdated", ostrel::DictionaryValue()).IsOk());
  EXPECT_EQ(ostrel::Value("not a list"), tracker.sinks());

  ostrel::DictionaryValue issue_update;
  issue_update.SetString("issueMessage", "no route");
  ASSERT_TRUE(client.DeliverEvent("Cast.issueUpdated", issue_update).IsOk());
  ASSERT_TRUE(client.DeliverEvent("Cast.issueUpdated", ostrel::DictionaryValue()).IsOk());
  EXPECT_EQ(ostrel::Value("no route"), tracker.issue());
}

}  // namespace
