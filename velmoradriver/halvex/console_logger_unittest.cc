/*
 * Feeds DevTools events, written as JSON, to a ConsoleLogger through a fake client and compares
 * what reaches a SessionLog. The fixture registers the logger with the client, delivers an event
 * by method name, then drains the log and flattens its single entry into one string. Tables of
 * cases pin down the entry text for console calls, log entries and thrown exceptions, and the
 * error text for malformed ones. The log is shared by the rows of a table, so an entry has to be
 * taken before the next event is delivered.
 */
#include "velmoradriver/halvex/console_logger.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "tests/fakes/fake_devtools_client.h"
#include "velmoradriver/logging.h"

namespace {

// Text that does not parse to a dictionary fails the test without stopping it. An empty dictionary
// is returned then, so that callers can dereference the result without a null check.
std::unique_ptr<ostrel::DictionaryValue> ParseDict(const std::string& json) {
  auto dict = ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(dict) : std::make_unique<ostrel::DictionaryValue>();
}

// Connects the logger to the client in the constructor, so that a test body can deliver events at
// once, without calling Connect() first.
class ConsoleLoggerTest : public testing::Test {
 protected:
  ConsoleLoggerTest() { client_.AddListener(&logger_); }

  Status Deliver(const std::string& method, const std::string& params_json) {
    // The parsed dictionary is a temporary that lives until DeliverEvent returns. The status
    // handed back is how the tests see the logger's errors.
    return client_.DeliverEvent(method, *ParseDict(params_json));
  }

  // The one entry logged since the last call, as "LEVEL|source|message".
  std::string TakeOnlyEntry() {
    std::unique_ptr<ostrel::ListValue> entries = log_.GetAndClearEntries();
    if (entries->size() != 1) {
      // A wrong count becomes the returned text, such as "entries: 0", because ASSERT macros
      // cannot be used in a function that returns a string. The caller's comparison then fails and
      // shows the count.
      return "entries: " + std::to_string(entries->size());
    }
    const ostrel::DictionaryValue& entry = (*entries)[0].GetDict();
    std::string level, source, message;
    entry.GetString("level", &level);
    entry.GetString("source", &source);
    entry.GetString("message", &message);
    return level + "|" + source + "|" + message;
  }

  // The order of these members matters: the logger takes a pointer to the log and the client one
  // to the logger, so each is built after what it points to and destroyed before it. The log's
  // level is kAll because some cases expect DEBUG entries.
  SessionLog log_{"browser", LogLevel::kAll};
  ConsoleLogger logger_{&log_};
  FakeDevToolsClient client_;
};

TEST_F(ConsoleLoggerTest, ConnectingEnablesLogThenRuntime) {
  ASSERT_TRUE(client_.Connect().IsOk());
  EXPECT_EQ((std::vector<std::string>{"Log.enable", "Runtime.enable"}), client_.SentMethods());

  // A second client drives the same logger. Its first command fails, so the error must come back
  // from Connect() and "Runtime.enable" must not be sent.
  FakeDevToolsClient failing;
  failing.AddListener(&logger_);
  failing.AddResponse("Log.enable", Status(kDisconnected));
  EXPECT_EQ(kDisconnected, failing.Connect().code());
  EXPECT_EQ(std::vector<std::string>{"Log.enable"}, failing.SentMethods());
}

// An entry's message is "source position arguments". An argument shows its description if it has
// one, the word "undefined" for that type, and otherwise its value as JSON, which is why the
// string x keeps its quotes and key "a" comes before "b". The position is "-" without a call frame
// and line:column of the first frame otherwise, as in "4:9". An empty url is replaced by
// "console-api". The 7 after the first frame is no dictionary, yet causes no error, as later
// frames do not count.
TEST_F(ConsoleLoggerTest, ConsoleApiCalls) {
  struct Case {
    const char* params;
    const char* entry;
  };
  const Case kCases[] = {
      {R"({"type": "log", "args": [{"type": "string", "description": "a"}, {"type": "undefined"},
                                   {"type": "number", "description": "3"}]})",
       "INFO|console-api|console-api - a undefined 3"},
      {R"({"type": "warning", "args": [{"type": "object", "value": {"b": [1, true], "a": null}}]})",
       R"(WARNING|console-api|console-api - {"a":null,"b":[1,true]})"},
      {R"({"type": "error", "args": [{"type": "string", "value": "x"}],
           "stackTrace": {"callFrames": [{"url": "", "lineNumber": 4, "columnNumber": 9}]}})",
       R"(SEVERE|console-api|console-api 4:9 "x")"},
      {R"({"type": "timeEnd", "args": [{"type": "string", "value": "t"}],
           "stackTrace": {"callFrames": [{"url": "http://a/b.js", "lineNumber": 0, "columnNumber": 2}, 7]}})",
       R"(DEBUG|console-api|http://a/b.js 0:2 "t")"},
      {R"({"type": "info", "args": [{"type": "string", "value": "s"}], "stackTrace": {"callFrames": []}})",
       R"(INFO|console-api|console-api - "s")"},
      // A page calling console.log() with no arguments.
      {R"({"type": "log", "args": []})", "INFO|console-api|console-api - "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    // Stops at the first failed delivery, as there would be no entry to compare.
    ASSERT_TRUE(Deliver("Runtime.consoleAPICalled", c.params).IsOk());
    EXPECT_EQ(c.entry, TakeOnlyEntry());
  }
}

// The type is looked at before the arguments: "table" has no log level, so the event is dropped
// with success even though its args are not a list.
TEST_F(ConsoleLoggerTest, ConsoleApiTypeWithoutLevelLogsNothing) {
  ASSERT_TRUE(Deliver("Runtime.consoleAPICalled", R"({"type": "table", "args": "not even a list"})").IsOk());
  EXPECT_TRUE(log_.GetAndClearEntries()->empty());
}

// Each row breaks one part of the event. An absent stackTrace is accepted elsewhere, but one that
// is present must have callFrames, and its first frame needs url, lineNumber and columnNumber.
// Arguments are counted from 0, so the bad "x" after a good argument is reported as argument 1.
TEST_F(ConsoleLoggerTest, MalformedConsoleApiCalls) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case kCases[] = {
      {R"({"args": []})", "missing or invalid type"},
      {R"({"type": "log"})", "missing or invalid args"},
      {R"({"type": "log", "args": [], "stackTrace": {}})", "missing or invalid callFrames"},
      {R"({"type": "log", "args": [], "stackTrace": {"callFrames": [{"lineNumber": 1, "columnNumber": 1}]}})",
       "missing or invalid url"},
      {R"({"type": "log", "args": [], "stackTrace": {"callFrames": [{"url": "", "columnNumber": 1}]}})",
       "missing or invalid lineNumber"},
      {R"({"type": "log", "args": [], "stackTrace": {"callFrames": [{"url": "", "lineNumber": 1}]}})",
       "missing or invalid columnNumber"},
      {R"({"type": "log", "args": [{"type": "undefined"}, "x"]})", "Argument 1 is missing or invalid"},
      {R"({"type": "log", "args": [{"type": "object"}]})", "missing or invalid arg value"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    Status status = Deliver("Runtime.consoleAPICalled", c.params);
    EXPECT_EQ(kUnknownError, status.code());
    // Searches for the text instead of comparing the whole message, which may carry more around
    // it.
    EXPECT_NE(std::string::npos, status.message().find(c.error)) << status.message();
  }
  // Checked once after the loop: the log was not drained in between, so an entry left by any row
  // would show up here.
  EXPECT_TRUE(log_.GetAndClearEntries()->empty());
}

TEST_F(ConsoleLoggerTest, ArgumentTooDeepToWriteIsAnError) {
  auto value = std::make_unique<ostrel::ListValue>();
  // Each pass wraps the list so far in a new one, so 210 passes around the empty inner list give
  // 211 nested lists.
  for (int i = 0; i < 210; ++i) {
    auto outer = std::make_unique<ostrel::ListValue>();
    outer->Append(std::move(value));
    value = std::move(outer);
  }
  auto params = ParseDict(R"({"type": "log", "args": [{"type": "object"}]})");
  // Points into `params`, so the value set through it is part of the event delivered below. The
  // event goes to the client directly because Deliver() takes JSON text.
  ostrel::ListValue* args = nullptr;
  ASSERT_TRUE(params->GetList("args", &args));
  (*args)[0].GetDict().Set("value", std::move(value));
  Status status = client_.DeliverEvent("Runtime.consoleAPICalled", *params);
  EXPECT_NE(std::string::npos, status.message().find("failed to convert value to text")) << status.message();
}

// Without a url the source name stands in for it, and without a line the position is "-", hence
// "network - t". With both, the position is the line alone, "12", with no column.
TEST_F(ConsoleLoggerTest, LogEntries) {
  ASSERT_TRUE(Deliver("Log.entryAdded", R"({"entry": {"level": "verbose", "source": "network", "text": "t"}})").IsOk());
  EXPECT_EQ("DEBUG|network|network - t", TakeOnlyEntry());
  ASSERT_TRUE(Deliver("Log.entryAdded", R"({"entry": {"level": "error", "source": "network", "text": "404",
                                                      "url": "http://x/y", "lineNumber": 12}})")
                  .IsOk());
  EXPECT_EQ("SEVERE|network|http://x/y 12 404", TakeOnlyEntry());
}

// Level names are matched with their case: "Error" is refused where "error" is accepted. Source
// and text are required, while url and lineNumber may be absent, as the test above shows.
TEST_F(ConsoleLoggerTest, MalformedLogEntries) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case kCases[] = {
      {R"({})", "missing or invalid 'entry'"},
      {R"({"entry": {"level": "Error", "source": "s", "text": "t"}})", "missing or invalid 'entry.level'"},
      {R"({"entry": {"level": "info", "text": "t"}})", "missing or invalid 'entry.source'"},
      {R"({"entry": {"level": "info", "source": "s"}})", "missing or invalid 'entry.text'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    Status status = Deliver("Log.entryAdded", c.params);
    EXPECT_EQ(kUnknownError, status.code());
    EXPECT_NE(std::string::npos, status.message().find(c.error)) << status.message();
  }
}

// The "message" property of the exception's preview is preferred to the plain text. With a class
// name the result is "text class: message", as in "Uncaught TypeError: boom"; without one it is
// the message alone. With no exception object the text is used. A "message" property without a
// value gives an empty message, not the text "t", so that entry ends in a space.
TEST_F(ConsoleLoggerTest, Exceptions) {
  struct Case {
    const char* params;
    const char* entry;
  };
  // A fragment shared by two events, not a whole object. The 3 and the "stack" property come
  // before "message" to check that the search passes over them.
  const char kPreview[] = R"("preview": {"properties": [3, {"name": "stack", "value": "s"},
                                                         {"name": "message", "value": "boom"}]})";
  // This string and the next are named variables because the table keeps only their c_str()
  // pointers, which must stay valid through the loop.
  const std::string with_class = std::string(R"({"exceptionDetails": {"url": "http://p/", "lineNumber": 3,
      "columnNumber": 5, "text": "Uncaught", "exception": {"className": "TypeError", )") +
                                 kPreview + "}}}";
  const std::string without_class =
      std::string(R"({"exceptionDetails": {"lineNumber": 0, "columnNumber": 1, "exception": {)") + kPreview + "}}}";
  const Case kCases[] = {
      {with_class.c_str(), "SEVERE|javascript|http://p/ 3:5 Uncaught TypeError: boom"},
      {without_class.c_str(), "SEVERE|javascript|javascript 0:1 boom"},
      {R"({"exceptionDetails": {"lineNumber": 2, "columnNumber": 0, "text": "Uncaught SyntaxError"}})",
       "SEVERE|javascript|javascript 2:0 Uncaught SyntaxError"},
      {R"({"exceptionDetails": {"lineNumber": 2, "columnNumber": 0, "text": "t",
           "exception": {"preview": {"properties": [{"name": "message"}]}}}})",
       "SEVERE|javascript|javascript 2:0 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    ASSERT_TRUE(Deliver("Runtime.exceptionThrown", c.params).IsOk());
    EXPECT_EQ(c.entry, TakeOnlyEntry());
  }
}

// Line and column are required here, unlike the line of a log entry. The last row has an exception
// without a preview and no text either, so there is nothing to build a message from.
TEST_F(ConsoleLoggerTest, MalformedExceptions) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case kCases[] = {
      {R"({})", "missing or invalid exception details"},
      {R"({"exceptionDetails": {"columnNumber": 0, "text": "t"}})", "missing or invalid lineNumber"},
      {R"({"exceptionDetails": {"lineNumber": 0, "text": "t"}})", "missing or invalid columnNumber"},
      {R"({"exceptionDetails": {"lineNumber": 0, "columnNumber": 0, "exception": {}}})",
       "missing or invalid exception message text"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params);
    Status status = Deliver("Runtime.exceptionThrown", c.params);
    EXPECT_EQ(kUnknownError, status.code());
    EXPECT_NE(std::string::npos, status.message().find(c.error)) << status.message();
  }
}

}  // namespace
