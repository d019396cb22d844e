/*
 * Exercises the logging helpers that work without process-wide setup: level names, shortening and
 * printing of JSON values, and the per-session log. InitLogging is not called here, so the cases
 * see the defaults: verbose checks are off and displayed values are shortened. Small builders make
 * lists and dictionaries of known size, which serve both as input and as the expected result. The
 * session log cases add entries, let the minimum level filter them, and take them out again with
 * GetAndClearEntries.
 */
#include "velmoradriver/logging.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"

namespace {

using ostrel::DictionaryValue;
using ostrel::ListValue;
using ostrel::Value;

// Items count up from 0, so a list of 19 equals the first 19 items of any longer one and can serve
// as the expected cut.
std::unique_ptr<ListValue> ListOfIntegers(int count) {
  auto list = std::make_unique<ListValue>();
  for (int i = 0; i < count; ++i) list->AppendInteger(i);
  return list;
}

// Keys "k00", "k01", ... so that key order is insertion order.
std::unique_ptr<DictionaryValue> DictionaryOfIntegers(int count) {
  auto dict = std::make_unique<DictionaryValue>();
  // The padding keeps text order equal to number order for counts up to 100; without it "k10"
  // would sort before "k9" and the cut would keep other entries.
  for (int i = 0; i < count; ++i) dict->SetInteger(std::string(i < 10 ? "k0" : "k") + std::to_string(i), i);
  return dict;
}

// Requires a string "message" in each entry; the lookup result is dereferenced without a check.
std::vector<std::string> Messages(const ListValue& entries) {
  std::vector<std::string> messages;
  for (const Value& entry : entries) messages.push_back(entry.GetDict().FindKey("message")->GetString());
  return messages;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Depends on InitLogging not having run earlier in this process.
TEST(IsVerboseLogOnTest, OffBeforeInitLogging) {
  EXPECT_FALSE(IsVerboseLogOn(0));
  EXPECT_FALSE(IsVerboseLogOn(1));
}

TEST(LogLevelFromNameTest, AcceptsOnlyTheExactNames) {
  const struct {
    const char* name;
    LogLevel level;
  } known[] = {{"ALL", LogLevel::kAll},         {"DEBUG", LogLevel::kDebug},   {"INFO", LogLevel::kInfo},
               {"WARNING", LogLevel::kWarning}, {"SEVERE", LogLevel::kSevere}, {"OFF", LogLevel::kOff}};
  for (const auto& c : known) {
    LogLevel level = LogLevel::kOff;
    EXPECT_TRUE(LogLevelFromName(c.name, &level)) << c.name;
    EXPECT_EQ(level, c.level) << c.name;
    EXPECT_STREQ(LogLevelToName(c.level), c.name);
  }
  // "ERROR" names a logging macro severity, not a level, and the trailing space shows that input
  // is not trimmed. The start value kDebug must survive, so a failed lookup leaves the output
  // alone.
  for (const char* unknown : {"info", "Warning", "", "SEVERE ", "ERROR"}) {
    LogLevel level = LogLevel::kDebug;
    EXPECT_FALSE(LogLevelFromName(unknown, &level)) << unknown;
    EXPECT_EQ(level, LogLevel::kDebug) << unknown;
  }
}

TEST(TruncateForDisplayTest, CutsStringsOver200BytesCountingBytes) {
  // The limit includes the marker: 201 bytes become 197 plus three dots, 200 in all. For the
  // two-byte characters, 101 of them make 202 bytes; the 197 kept are 98 whole characters (196
  // bytes) and the first byte of the next, so the result need not be valid UTF-8.
  const struct {
    std::string input;
    std::string shown;
  } cases[] = {
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(197, 'a') + "..."},
      // 101 two-byte characters: the cut falls inside the 99th character.
      {Repeat("\xC3\xA9", 100), Repeat("\xC3\xA9", 100)},
      {Repeat("\xC3\xA9", 101), Repeat("\xC3\xA9", 98) + "\xC3" + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateForDisplay(Value(c.input))->GetString(), c.shown);
}

TEST(TruncateForDisplayTest, KeepsNineteenListItems) {
  EXPECT_EQ(*TruncateForDisplay(*ListOfIntegers(19)), *ListOfIntegers(19));
  auto expected = ListOfIntegers(19);
  // The marker takes the twentieth place, so a list of 20 keeps its length but loses its last
  // item. The result for 300 items is the same, as the marker does not tell how many were left
  // out.
  expected->AppendString("...");
  EXPECT_EQ(*TruncateForDisplay(*ListOfIntegers(20)), *expected);
  EXPECT_EQ(*TruncateForDisplay(*ListOfIntegers(300)), *expected);
}

TEST(TruncateForDisplayTest, KeepsNineteenDictionaryEntriesInKeyOrder) {
  EXPECT_EQ(*TruncateForDisplay(*DictionaryOfIntegers(19)), *DictionaryOfIntegers(19));
  auto expected = DictionaryOfIntegers(19);
  // The tilde sorts after letters and digits in ASCII, which puts the marker entry behind the kept
  // keys.
  expected->SetString("~~~", "...");
  EXPECT_EQ(*TruncateForDisplay(*DictionaryOfIntegers(20)), *expected);
}

TEST(TruncateForDisplayTest, ShortensNestedValuesAndCopiesScalars) {
  DictionaryValue input;
  // With "long" added, this dictionary has 21 entries; k00 to k18 stay and the marker makes 20.
  auto inner = DictionaryOfIntegers(20);
  inner->SetString("long", std::string(300, 'x'));
  auto list = ListOfIntegers(0);
  list->Append(std::move(inner));
  list->Append(ListOfIntegers(25));
  // Set without path expansion, the dot is part of the key. The copy must keep it so too, instead
  // of nesting "b" inside "a".
  input.SetWithoutPathExpansion("a.b", std::move(list));
  input.SetBoolean("flag", true);
  input.SetDouble("ratio", 0.5);
  input.Set("none", std::make_unique<Value>());

  std::unique_ptr<Value> shown = TruncateForDisplay(input);
  const ListValue* shown_list = nullptr;
  // An assertion, not an expectation, because the pointer is dereferenced next. It and the
  // references below point into shown, which has to outlive them.
  ASSERT_TRUE(shown->GetDict().GetListWithoutPathExpansion("a.b", &shown_list));
  const DictionaryValue& shown_inner = (*shown_list)[0].GetDict();
  EXPECT_EQ(shown_inner.size(), 20u);  // "long" sorts after "k19" and is cut off
  EXPECT_FALSE(shown_inner.HasKey("long"));
  // 19 of the 25 items plus the marker.
  EXPECT_EQ((*shown_list)[1].GetList().size(), 20u);
  EXPECT_EQ(*shown->GetDict().FindKey("flag"), Value(true));
  EXPECT_EQ(*shown->GetDict().FindKey("ratio"), Value(0.5));
  EXPECT_TRUE(shown->GetDict().FindKey("none")->is_none());

  DictionaryValue with_long_string;
  with_long_string.SetString("s", std::string(201, 'y'));
  EXPECT_EQ(TruncateForDisplay(with_long_string)->GetDict().FindKey("s")->GetString(), std::string(197, 'y') + "...");
}

TEST(PrettyPrintValueTest, DropsTheFinalLineBreak) {
  DictionaryValue dict;
  dict.SetInteger("a", 1);
  // Members are indented by three spaces; a plain scalar prints on one line.
  EXPECT_EQ(PrettyPrintValue(dict), "{\n   \"a\": 1\n}");
  EXPECT_EQ(PrettyPrintValue(Value("x")), "\"x\"");
}

TEST(FormatValueForDisplayTest, ShortensByDefault) {
  EXPECT_EQ(FormatValueForDisplay(Value(std::string(250, 'z'))), "\"" + std::string(197, 'z') + "...\"");
}

// As in a list of WebAuthn credentials: every "privateKey", whatever its
// value, is hidden; the rest is shown and the original is left alone.
TEST(FormatValueForDisplayTest, HidesPrivateKeysAtAnyDepth) {
  DictionaryValue answer;
  auto credentials = std::make_unique<ListValue>();
  auto credential = std::make_unique<DictionaryValue>();
  credential->SetString("privateKey", "secret-one");
  credential->SetString("rpId", "r");
  credentials->Append(std::move(credential));
  credential = std::make_unique<DictionaryValue>();
  // An integer here shows that hiding goes by the member's name, not by the type of its value.
  credential->SetInteger("privateKey", 7);
  credentials->Append(std::move(credential));
  answer.Set("credentials", std::move(credentials));

  const std::string expected =
      "{\n   \"credentials\": [ {\n      \"privateKey\": \"<hidden>\",\n      \"rpId\": \"r\"\n   }, {\n"
      "      \"privateKey\": \"<hidden>\"\n   } ]\n}";
  EXPECT_EQ(FormatValueForDisplay(answer), expected);
  EXPECT_EQ(PrettyPrintValueForLog(answer), expected);
  // The hiding works on a copy: the caller's value still holds the key after both calls.
  EXPECT_EQ(*answer.FindPath("credentials")->GetList()[0].GetDict().FindKey("privateKey"), Value("secret-one"));
  // A string that merely reads "privateKey" is a value, not a member name, and stays visible.
  EXPECT_EQ(PrettyPrintValueForLog(Value("privateKey")), "\"privateKey\"");
}

TEST(SessionLogTest, EntriesCarryTimestampLevelSourceAndMessage) {
  SessionLog log("browser", LogLevel::kAll);
  EXPECT_EQ(log.type(), "browser");
  log.AddEntryTimestamped(ostrel::Time::FromMicrosecondsSinceUnixEpoch(1234567899), LogLevel::kInfo, "console",
                          "hello");
  log.AddEntryTimestamped(ostrel::Time::FromMicrosecondsSinceUnixEpoch(1000), LogLevel::kSevere, "", "bad");
  std::unique_ptr<ListValue> entries = log.GetAndClearEntries();
  ASSERT_EQ(entries->size(), 2u);

  DictionaryValue first;
  // Timestamps are whole milliseconds as a double, rounded down: 1234567899 microseconds give
  // 1234567.0, not 1234568.0.
  first.SetDouble("timestamp", 1234567.0);
  first.SetString("level", "INFO");
  first.SetString("source", "console");
  first.SetString("message", "hello");
  EXPECT_EQ((*entries)[0], first);

  // An empty source leaves the member out altogether; an empty string in its place would make the
  // comparison fail.
  DictionaryValue second;
  second.SetDouble("timestamp", 1.0);
  second.SetString("level", "SEVERE");
  second.SetString("message", "bad");
  EXPECT_EQ((*entries)[1], second);
}

TEST(SessionLogTest, DropsEntriesBelowTheMinimumLevel) {
  SessionLog log("driver", LogLevel::kWarning);
  log.AddEntry(LogLevel::kDebug, "debug");
  log.AddEntry(LogLevel::kInfo, "info");
  log.AddEntry(LogLevel::kWarning, "warning");
  log.AddEntry(LogLevel::kSevere, "severe");
  // The level is applied when an entry is added, so lowering it now does not bring back the
  // "debug" and "info" entries already dropped.
  log.set_min_level(LogLevel::kAll);
  EXPECT_EQ(log.min_level(), LogLevel::kAll);
  log.AddEntry(LogLevel::kDebug, "late debug");

  EXPECT_EQ(Messages(*log.GetAndClearEntries()), (std::vector<std::string>{"warning", "severe", "late debug"}));
}

TEST(SessionLogTest, LargeLogIsReadInBatchesThenEmpty) {
  SessionLog log("performance", LogLevel::kAll);
  EXPECT_TRUE(log.Emptied());
  const ostrel::Time now = ostrel::Time::Now();
  for (int i = 0; i < 250000; ++i) log.AddEntryTimestamped(now, LogLevel::kInfo, "", "m");

  // 250000 entries at 100000 per batch make two full batches and one of 50000. The log does not
  // count as emptied after the last of them; only a further read that returns an empty list turns
  // Emptied true.
  for (size_t expected : {100000u, 100000u, 50000u}) {
    EXPECT_EQ(log.GetAndClearEntries()->size(), expected);
    EXPECT_FALSE(log.Emptied());
  }
  EXPECT_TRUE(log.GetAndClearEntries()->empty());
  EXPECT_TRUE(log.Emptied());
}

}  // namespace
