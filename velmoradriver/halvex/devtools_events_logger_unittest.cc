/*
 * Checks which events the logger lets into the log and the exact JSON it writes for them. Both
 * tests go through LogEvents, which attaches a logger to a fake client, connects, delivers the
 * same four events and returns the entries as text.
 */
#include "velmoradriver/halvex/devtools_events_logger.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/halvex/test_json.h"
#include "velmoradriver/logging.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The "level message" of each entry that `names` lets through, of events
// delivered after a connection.
std::vector<std::string> LogEvents(const ostrel::Value& names) {
  SessionLog log("devtools", LogLevel::kAll);
  DevToolsEventsLogger logger(&log, names);
  FakeDevToolsClient client("page");
  // The logger fills its name set in OnConnected, so it is attached before Connect; without that
  // notification the set would stay empty and drop everything.
  client.AddListener(&logger);
  EXPECT_TRUE(client.Connect().IsOk());
  const ostrel::DictionaryValue params = ParseDict(R"({"timestamp": 1.5})");
  // Three near misses surround the wanted name: another case, a trailing character and another
  // domain.
  for (const char* method : {"Page.loadEventFired", "page.loadEventFired", "Page.loadEventFired2", "Network.x"}) {
    EXPECT_TRUE(client.DeliverEvent(method, params).IsOk());
  }
  std::vector<std::string> entries;
  std::unique_ptr<ostrel::ListValue> list = log.GetAndClearEntries();
  for (const ostrel::Value& entry : *list) {
    entries.push_back(*entry.GetDict().FindKey("level")->GetIfString() + " " +
                      *entry.GetDict().FindKey("message")->GetIfString());
  }
  return entries;
}

TEST(DevToolsEventsLoggerTest, LogsOnlyTheMethodsNamedExactly) {
  // The 7 is skipped as a non-string, which leaves one name and so one logged event out of four.
  EXPECT_THAT(LogEvents(*ostrel::JsonReader::Read(R"(["Page.loadEventFired", 7])")),
              ElementsAre(R"(INFO {"method":"Page.loadEventFired","params":{"timestamp":1.5}})"));
}

TEST(DevToolsEventsLoggerTest, APreferenceThatIsNotAListNamesNothing) {
  EXPECT_THAT(LogEvents(ostrel::Value()), IsEmpty());
  EXPECT_THAT(LogEvents(ostrel::Value("Page.loadEventFired")), IsEmpty());
}

}  // namespace
