/*
 * Checks how driver log text turns into DevTools entries. A table of cases writes one short log
 * each, asks a fresh reader for its first entry of one protocol and compares the fields, or
 * expects null. The tests after the table cover what one first call cannot show: going on after a
 * malformed line, a payload of forty lines followed by another entry, putting an entry back, and a
 * log file that does not exist.
 */
#include "velmoradriver/log_replay/devtools_log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/log_replay/test_logs.h"

namespace {

using EventType = LogEntry::EventType;
using Protocol = LogEntry::Protocol;

// Holds what a case spells out about its entry; the protocol and the error flag are checked
// against the protocol asked for and false instead.
struct ExpectedEntry {
  EventType event_type;
  std::string command_name;
  // Is 0, the default of LogEntry, where the line carries no id, as in events and HTTP lines.
  int id;
  std::string socket_id;
  std::string payload;
};

struct LineCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string log;
  // The protocol passed to GetNext, which an expected entry must also carry.
  Protocol protocol;
  std::optional<ExpectedEntry> expected;  // none: GetNext gives null
};

class DevToolsLogReaderLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(DevToolsLogReaderLineTest, ReadsFirstEntry) {
  const LineCase& c = GetParam();
  TempLog log(c.log);
  DevToolsLogReader reader(log.path());
  std::unique_ptr<LogEntry> entry = reader.GetNext(c.protocol);
  // A case without an expected entry ends here, because the checks below would dereference a null
  // entry and an empty optional.
  if (!c.expected) {
    EXPECT_EQ(entry, nullptr);
    return;
  }
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->error);
  EXPECT_EQ(entry->protocol, c.protocol);
  EXPECT_EQ(entry->event_type, c.expected->event_type);
  EXPECT_EQ(entry->command_name, c.expected->command_name);
  EXPECT_EQ(entry->id, c.expected->id);
  EXPECT_EQ(entry->socket_id, c.expected->socket_id);
  EXPECT_EQ(entry->payload, c.expected->payload);
}

// The default stamp, seconds since the Unix epoch with three decimals.
const std::string kStamp = "[1700000000.123][DEBUG]: ";
// The stamp written with --readable-timestamp: month, day, year and a time with microseconds.
const std::string kReadableStamp = "[11-14-2023 22:13:20.123456][DEBUG]: ";

// The payloads show where reading stops. A JSON object or list keeps the line break after its
// closing bracket, so {} at the end of a header line is expected as {} plus a break, while other
// text is the rest of its line without the break. In PayloadNeverCloses two braces open and one
// closes, so the log ends first and the result is null. A negative id is accepted, 0 is not.
INSTANTIATE_TEST_SUITE_P(
    Lines, DevToolsLogReaderLineTest,
    testing::Values(
        LineCase{"DefaultStampCommand", kStamp + "DevTools WebSocket Command: Page.enable (id=1) AAAA {}\n",
                 Protocol::kWebSocket, ExpectedEntry{EventType::kRequest, "Page.enable", 1, "AAAA", "{}\n"}},
        LineCase{"ReadableStampResponse",
                 kReadableStamp + "DevTools WebSocket Response: Page.enable (id=-4) AAAA {\n}\n", Protocol::kWebSocket,
                 ExpectedEntry{EventType::kResponse, "Page.enable", -4, "AAAA", "{\n}\n"}},
        LineCase{"EventHasNoId", kReadableStamp + "DevTools WebSocket Event: Page.loadEventFired B1 [ 1 ]\n",
                 Protocol::kWebSocket, ExpectedEntry{EventType::kEvent, "Page.loadEventFired", 0, "B1", "[ 1 ]\n"}},
        LineCase{"ResponseWithoutRecordedMethod", kStamp + "DevTools WebSocket Response:  (id=9) AAAA {}\n",
                 Protocol::kWebSocket, ExpectedEntry{EventType::kResponse, "", 9, "AAAA", "{}\n"}},
        LineCase{"TextPayloadIsRestOfLine",
                 kStamp + "DevTools WebSocket Response: Page.enable (id=2) AAAA not json {\nnext\n",
                 Protocol::kWebSocket, ExpectedEntry{EventType::kResponse, "Page.enable", 2, "AAAA", "not json {"}},
        LineCase{"HttpRequestHasNoPayload", kStamp + "DevTools HTTP Request: http://127.0.0.1:9/json/list\n{}\n",
                 Protocol::kHttp, ExpectedEntry{EventType::kRequest, "http://127.0.0.1:9/json/list", 0, "", ""}},
        LineCase{"HttpResponse", kStamp + "DevTools HTTP Response: [ {\n   \"id\": \"A\"\n} ]\n", Protocol::kHttp,
                 ExpectedEntry{EventType::kResponse, "", 0, "", "[ {\n   \"id\": \"A\"\n} ]\n"}},
        LineCase{"HttpRequestFailed", kReadableStamp + "DevTools HTTP Request failed\n", Protocol::kHttp,
                 ExpectedEntry{EventType::kRequestFailed, "", 0, "", ""}},
        LineCase{"OtherProtocolSkipped",
                 kStamp + "DevTools HTTP Request failed\n" + kStamp + "DevTools WebSocket Event: E S {}\n",
                 Protocol::kWebSocket, ExpectedEntry{EventType::kEvent, "E", 0, "S", "{}\n"}},
        LineCase{"OtherLevelsIgnored",
                 "[1700000000.123][INFO]: DevTools WebSocket Event: E S {}\n"
                 "[1700000000.123][WARNING]: DevTools HTTP Request failed\n"
                 "[11-14-2023 22:13:20.123456][INFO]: DevTools WebSocket Event: E S {}\n"
                 "DevTools WebSocket Event: E S {}\n"
                 "[1700000000.123][DEBUG]: not DevTools WebSocket Event: E S {}\n",
                 Protocol::kWebSocket, std::nullopt},
        LineCase{"UnknownProtocol", kStamp + "DevTools Pipe Event: E S {}\n", Protocol::kWebSocket, std::nullopt},
        LineCase{"UnknownEventType", kStamp + "DevTools WebSocket Notice: E S {}\n", Protocol::kWebSocket,
                 std::nullopt},
        LineCase{"ZeroId", kStamp + "DevTools WebSocket Command: M (id=0) S {}\n", Protocol::kWebSocket, std::nullopt},
        LineCase{"UnreadableId", kStamp + "DevTools WebSocket Command: M (id=x) S {}\n", Protocol::kWebSocket,
                 std::nullopt},
        LineCase{"MissingSocketId", kStamp + "DevTools WebSocket Event: M\n", Protocol::kWebSocket, std::nullopt},
        LineCase{"MissingUrl", kStamp + "DevTools HTTP Request:\n", Protocol::kHttp, std::nullopt},
        LineCase{"NothingAfterHeader", kStamp + "DevTools HTTP Response:\n", Protocol::kHttp, std::nullopt},
        LineCase{"PayloadNeverCloses", kStamp + "DevTools HTTP Response: {\n   \"a\": {\n}\n", Protocol::kHttp,
                 std::nullopt}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The id x makes the first call give null although an entry follows. The second call starts on the
// next line and finds it, so a single null does not prove that the log is over.
TEST(DevToolsLogReaderTest, MalformedHeaderEndsOnlyThatCall) {
  TempLog log(kStamp + "DevTools WebSocket Command: M (id=x) S {}\n" + kStamp +
              "DevTools WebSocket Event: Next S {}\n");
  DevToolsLogReader reader(log.path());
  EXPECT_EQ(reader.GetNext(Protocol::kWebSocket), nullptr);
  std::unique_ptr<LogEntry> entry = reader.GetNext(Protocol::kWebSocket);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->command_name, "Next");
  EXPECT_EQ(reader.GetNext(Protocol::kWebSocket), nullptr);
}

// The strings in this payload hold braces of their own. The reader must not count them, or it
// would end the payload too early or run on into the next entry.
TEST(DevToolsLogReaderTest, FortyLinePayloadEndsWithItsFirstBrace) {
  DevToolsLogReader reader(TestLogPath("forty_line_payload.log"));
  std::unique_ptr<LogEntry> response = reader.GetNext(Protocol::kWebSocket);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->id, 12);
  // Each payload line adds one break, the line of the closing brace included, so 40 breaks mean 40
  // lines.
  EXPECT_EQ(std::count(response->payload.begin(), response->payload.end(), '\n'), 40);

  std::unique_ptr<ostrel::Value> payload = ostrel::JsonReader::Read(response->payload);
  ASSERT_NE(payload, nullptr);
  const ostrel::DictionaryValue* dict = nullptr;
  ASSERT_TRUE(payload->GetAsDictionary(&dict));
  std::string text;
  EXPECT_TRUE(dict->GetString("result.value.escaped", &text));
  // These braces stand next to escaped quotes. A reader that took an escaped quote for the end of
  // the string would count them as structure.
  EXPECT_EQ(text, "say \"}\" and \"{\"");
  EXPECT_TRUE(dict->GetString("result.value.last", &text));
  // An opening brace without a partner would keep the payload open past its real end if it were
  // counted.
  EXPECT_EQ(text, "{");

  // Finding the next event shows that the payload took no line too many.
  std::unique_ptr<LogEntry> event = reader.GetNext(Protocol::kWebSocket);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->command_name, "Page.frameNavigated");
}

TEST(DevToolsLogReaderTest, PutBackEntryComesNextWhateverTheProtocol) {
  TempLog log(kStamp + "DevTools WebSocket Event: First S {}\n" + kStamp + "DevTools WebSocket Event: Second S {}\n");
  DevToolsLogReader reader(log.path());
  std::unique_ptr<LogEntry> first = reader.GetNext(Protocol::kWebSocket);
  ASSERT_NE(first, nullptr);
  // The reader owns the entry from here on, and first is null after the move.
  reader.UndoGetNext(std::move(first));
  // Asks for HTTP on purpose: the put-back entry is a WebSocket one and must still come out, since
  // no protocol check applies to it.
  std::unique_ptr<LogEntry> again = reader.GetNext(Protocol::kHttp);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->command_name, "First");
  // The put-back entry is handed out once, then reading goes on in the file after it.
  std::unique_ptr<LogEntry> second = reader.GetNext(Protocol::kWebSocket);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->command_name, "Second");
}

// A log that cannot be opened behaves like one without traffic, so callers get null and no
// separate error.
TEST(DevToolsLogReaderTest, MissingFileHasNoEntries) {
  DevToolsLogReader reader(ostrel::FilePath("/nonexistent/velmora/driver.log"));
  EXPECT_EQ(reader.GetNext(Protocol::kWebSocket), nullptr);
  EXPECT_EQ(reader.GetNext(Protocol::kHttp), nullptr);
}

}  // namespace
