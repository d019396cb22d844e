/*
 * Tests the driver's helpers one group at a time: ids, JSON text, temporary directories, base64,
 * key input, unzipping, command listeners, optional parameters and window handles. Where a helper
 * calls out to other parts, small doubles take their place: a key converter, a web view that
 * records what it is sent, a listener with a fixed answer and a fake browser that counts quits.
 * The larger tests run tables of cases, each row giving the input and the expected result. Output
 * variables often start with a value that differs from the expected one, so a call that stores
 * nothing is noticed.
 */
#include "velmoradriver/util.h"

#include <zip.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/utf_string_conversions.h"
#include "tests/fakes/fake_browser.h"
#include "tests/fakes/stub_web_view.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/session.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

TEST(GenerateIdTest, ThirtyTwoLowerCaseHexDigits) {
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    std::string id = GenerateId();
    EXPECT_THAT(id, MatchesRegex("[0-9a-f]{32}"));
    ids.insert(id);
  }
  // The set drops duplicates, so a size of 50 means that no id came twice.
  EXPECT_EQ(ids.size(), 50u);
}

TEST(SerializeValueTest, CompactJson) {
  ostrel::DictionaryValue dict;
  dict.SetString("b", "x y");
  ostrel::ListValue list;
  list.AppendInteger(1);
  list.AppendDouble(2.5);
  dict.Set("a", std::make_unique<ostrel::ListValue>(std::move(list)));
  // The key a comes first although b was set first: the text follows the order of the keys, not
  // that of insertion. There is no space after commas or colons.
  EXPECT_EQ(SerializeValue(dict), "{\"a\":[1,2.5],\"b\":\"x y\"}");
}

TEST(TempDirWithRetryTest, DeletesItsDirectoryWithEverythingInIt) {
  ostrel::FilePath path;
  {
    TempDirWithRetry temp_dir;
    ASSERT_TRUE(temp_dir.CreateUnique());
    // Copied out because the directory object is gone by the time the path is checked. The file
    // written next makes sure that a directory with content is removed too.
    path = temp_dir.GetPath();
    ASSERT_TRUE(ostrel::WriteFile(path.AppendASCII("file"), "data"));
  }
  EXPECT_FALSE(ostrel::PathExists(path));
}

TEST(Base64DecodeIgnoringNewlinesTest, OnlyLineFeedsAreIgnored) {
  std::string bytes;
  // The pieces decode to "hel", "lo ", "wor" and "ld". The line feeds fall between groups of four,
  // as in wrapped base64.
  ASSERT_TRUE(Base64DecodeIgnoringNewlines("aGVs\nbG8g\nd29y\nbGQ=", &bytes));
  EXPECT_EQ(bytes, "hello world");
  // Here the line feeds are dropped but the carriage returns remain, and those are not base64
  // characters.
  EXPECT_FALSE(Base64DecodeIgnoringNewlines("aGVs\r\nbG8g\r\nd29y\r\nbGQ=", &bytes));
}

// Stands in for the key converter: one char event per key, and Shift becomes
// sticky unless the modifiers are released. Refuses keys holding '!'.
Status StandInKeyConverter(const std::u16string& keys, bool release_modifiers, KeyModifierMask* modifiers,
                           std::vector<KeyEvent>* key_events) {
  // Returns before `modifiers` or `key_events` is touched, like a converter that finds bad input
  // early.
  if (keys.find(u'!') != std::u16string::npos) return Status(kUnknownError, "stand-in refuses '!'");
  key_events->clear();
  for (char16_t key : keys) {
    KeyEvent event;
    event.type = kCharEventType;
    // Each UTF-16 unit is converted alone, which works just for characters that fit in one unit. A
    // surrogate pair would be split, but SendKeysOnWindow refuses such text before it calls the
    // converter.
    event.modified_text = ostrel::UTF16ToUTF8(std::u16string(1, key));
    key_events->push_back(event);
  }
  *modifiers = release_modifiers ? 0 : (*modifiers | kShiftKeyModifierMask);
  return Status(kOk);
}

// Records what SendKeysOnWindow dispatches and answers with a status the test can choose. The
// count and the text are updated before the status is returned, so a failed dispatch still shows
// what was sent.
class KeyRecordingWebView : public StubWebView {
 public:
  KeyRecordingWebView() : StubWebView("view") {}

  Status DispatchKeyEvents(const std::vector<KeyEvent>& events, bool async_dispatch_events) override {
    ++dispatches;
    for (const KeyEvent& event : events) typed += event.modified_text;
    async = async_dispatch_events;
    return dispatch_status;
  }

  Status dispatch_status{kOk};
  int dispatches = 0;
  std::string typed;
  bool async = false;
};

TEST(SendKeysOnWindowTest, TypesTheJoinedKeysAndKeepsTheModifiersOnlyOnSuccess) {
  // Every case starts with Alt held. Success without release adds the converter's Shift to it,
  // success with release gives 0, and a failure at any step must leave Alt alone.
  const struct {
    const char* name;
    std::vector<std::optional<std::string>> keys;  // nullopt: a number
    bool release_modifiers;
    bool dispatch_fails;
    const char* error;  // null: success
    // Tells a failure before dispatch (0) from a failure of the dispatch itself (1). An empty list
    // still dispatches once, with no events.
    int dispatches;
    const char* typed;
    KeyModifierMask modifiers_after;
  } cases[] = {
      {"joined", {"ab", "c"}, false, false, nullptr, 1, "abc", kAltKeyModifierMask | kShiftKeyModifierMask},
      {"released", {"a"}, true, false, nullptr, 1, "a", 0},
      {"empty list", {}, false, false, nullptr, 1, "", kAltKeyModifierMask | kShiftKeyModifierMask},
      {"number",
       {"a", std::nullopt},
       false,
       false,
       "unknown error: keys should be a string",
       0,
       "",
       kAltKeyModifierMask},
      {"outside the BMP",
       {"a", "\xF0\x9F\x98\x80"},
       false,
       false,
       "unknown error: VelmoraDriver only supports characters in the BMP",
       0,
       "",
       kAltKeyModifierMask},
      {"converter error", {"a!"}, false, false, "unknown error: stand-in refuses '!'", 0, "", kAltKeyModifierMask},
      {"dispatch error",
       {"a"},
       false,
       true,
       "unknown error: not implemented by this test double",
       1,
       "a",
       kAltKeyModifierMask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::ListValue key_list;
    for (const std::optional<std::string>& key : c.keys) {
      if (key) {
        key_list.AppendString(*key);
      } else {
        // Any value that is not a string would do. It comes after a valid "a" in the list, so the
        // test also shows that no part of the list is typed when a later item is bad.
        key_list.AppendInteger(7);
      }
    }
    KeyRecordingWebView web_view;
    if (c.dispatch_fails) web_view.dispatch_status = StubFailure();
    KeyModifierMask sticky_modifiers = kAltKeyModifierMask;

    Status status = SendKeysOnWindow(&web_view, key_list, c.release_modifiers, &sticky_modifiers, StandInKeyConverter);

    // Both sides become an empty string on success, so one comparison covers the status and the
    // message.
    EXPECT_EQ(status.IsOk() ? "" : status.message(), c.error ? c.error : "");
    EXPECT_EQ(web_view.dispatches, c.dispatches);
    EXPECT_EQ(web_view.typed, c.typed);
    EXPECT_FALSE(web_view.async);
    EXPECT_EQ(sticky_modifiers, c.modifiers_after);
  }
}

// Archives made with minizip, independently of the code under test.
class UnzipSingleFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUnique());
    // A directory below dir_ keeps made.zip apart from the extracted files and gives an escaping
    // entry a known place to land.
    target_ = dir_.GetPath().AppendASCII("target");
    ASSERT_TRUE(ostrel::CreateDirectory(target_));
  }

  // Stored entries, so that a local record's data is the contents.
  std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    const ostrel::FilePath path = dir_.GetPath().AppendASCII("made.zip");
    // The file is made anew on each call, so archives built earlier in a test live on only as the
    // strings returned.
    zipFile zip = zipOpen(path.value().c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, contents] : entries) {
      zip_fileinfo info = {};
      // The last two arguments are method and level. Method 0 stores the bytes as they are, which
      // makes the compressed size equal to contents.size().
      EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
      EXPECT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
      EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    std::string archive;
    EXPECT_TRUE(ostrel::ReadFileToString(path, &archive));
    return archive;
  }

  // The first local file record of an archive, without what follows it.
  std::string MakeBareRecord(const std::string& name, const std::string& contents) {
    const std::string archive = MakeArchive({{name, contents}});
    // Adds the 30 fixed bytes, the name, the extra field and the data, each length read from the
    // header itself. With a.txt and alpha the result is 40, and the central directory that follows
    // is cut off.
    const size_t record_size = 30 + ReadUint16(archive, 26) + ReadUint16(archive, 28) + ReadUint32(archive, 18);
    return archive.substr(0, record_size);
  }

  // The same record with its sizes and CRC moved into a data descriptor.
  static std::string WithDataDescriptor(std::string record) {
    // These 12 bytes are the CRC, the compressed size and the uncompressed size, in the same order
    // as a data descriptor holds them.
    const std::string crc_and_sizes = record.substr(14, 12);
    record[6] = static_cast<char>(record[6] | 0x08);
    // A reader can no longer take the data's length from the header and has to work it out from
    // the descriptor at the end. The other two fields keep their values in the header.
    record.replace(18, 4, std::string(4, '\0'));
    return record + std::string("PK\x07\x08", 4) + crc_and_sizes;
  }

  static uint32_t ReadUint16(const std::string& data, size_t offset) {
    // ZIP fields are little-endian. The casts keep a byte of 0x80 or more from being
    // sign-extended, which would set all the higher bits of the result.
    return static_cast<uint8_t>(data[offset]) | static_cast<uint8_t>(data[offset + 1]) << 8;
  }
  static uint32_t ReadUint32(const std::string& data, size_t offset) {
    return ReadUint16(data, offset) | ReadUint16(data, offset + 2) << 16;
  }
  static void WriteUint32(std::string* data, size_t offset, uint32_t value) {
    // Writes the lowest byte first, so 0x80000000 becomes 00 00 00 80. The string must already
    // reach offset + 3.
    for (int i = 0; i < 4; ++i) (*data)[offset + i] = static_cast<char>(value >> (8 * i));
  }

  std::string ReadTarget(const std::string& name) {
    std::string contents;
    EXPECT_TRUE(ostrel::ReadFileToString(target_.AppendASCII(name), &contents)) << name;
    return contents;
  }

  ostrel::OwnedTempDir dir_;
  ostrel::FilePath target_;
};

TEST_F(UnzipSingleFileTest, ExtractsTheOneFileOfAnArchiveOrABareRecord) {
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"archive", MakeArchive({{"a.txt", "alpha"}})},
      {"bare record", MakeBareRecord("a.txt", "alpha")},
      {"bare record with data descriptor", WithDataDescriptor(MakeBareRecord("a.txt", "alpha"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has to extract a.txt itself, because the one from the case before is deleted. The
    // first one also loses the directory that SetUp made, so the call has to create it.
    ASSERT_TRUE(ostrel::DeletePathRecursively(target_));
    ostrel::FilePath file;
    Status status = UnzipSingleFile(target_, c.input, &file);
    ASSERT_TRUE(status.IsOk()) << status.message();
    EXPECT_EQ(file, target_.AppendASCII("a.txt"));
    EXPECT_EQ(ReadTarget("a.txt"), "alpha");
  }
}

// The number of files is judged from what lies in the directory after extraction. That explains
// why the "./" entry counts as 0 files and why both files remain on disk when two are found.
TEST_F(UnzipSingleFileTest, AnArchiveMustHoldExactlyOneFile) {
  ostrel::FilePath file;
  // An entry naming the directory itself extracts nothing into it.
  EXPECT_EQ(UnzipSingleFile(target_, MakeArchive({{"./", ""}}), &file).message(), "unknown error: contained 0 files");

  Status status = UnzipSingleFile(target_, MakeArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}}), &file);
  EXPECT_EQ(status.message(), "unknown error: contained multiple files");
  EXPECT_EQ(ReadTarget("a.txt"), "alpha");
  EXPECT_EQ(ReadTarget("b.txt"), "beta");
}

TEST_F(UnzipSingleFileTest, ReportsBothAttemptsForABadRecord) {
  // The cases cut or change this record by offset: the name is at 30 to 34, the data at 35 to 39
  // and, once added, the descriptor at 40 to 55. A different name or content would shift these
  // numbers and make the cases hit other checks.
  const std::string record = MakeBareRecord("a.txt", "alpha");
  const struct {
    const char* name;
    std::string input;
    // Just the inner text of the second attempt. The first attempt fails in the same way for each
    // case, since a bare record has no central directory, and its message is spelled out in the
    // comparison.
    const char* entry_error;
  } cases[] = {
      {"one byte too many", record + "x", "leftover data after zip entry"},
      {"three bytes", record.substr(0, 3), "invalid file header signature"},
      {"cut in the name", record.substr(0, 32), "invalid name"},
      {"too small for a descriptor", WithDataDescriptor(record).substr(0, 30 + 5 + 15),
       "too small for data descriptor"},
      {"descriptor sizes differ", WithDataDescriptor(record).insert(35, "z"),
       "compressed data does not match data descriptor"},
      {"no descriptor signature", WithDataDescriptor(record).replace(40, 4, "abcd"),
       "invalid data descriptor signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::FilePath file;
    EXPECT_EQ(UnzipSingleFile(target_, c.input, &file).message(),
              std::string(
                  "unknown error: archive error: (unknown error: could not unzip archive: not a readable ZIP archive), "
                  "entry error: "
                  "(unknown error: ") +
                  c.entry_error + ")");
  }
}

TEST_F(UnzipSingleFileTest, OversizedLengthFieldsAreRefused) {
  // Sizes near the limits of 32 bits, which would overflow a 32-bit position.
  for (uint32_t compressed_size : {0x7fffffffu, 0x80000000u, 0xffffffffu}) {
    SCOPED_TRACE(compressed_size);
    std::string record = MakeBareRecord("a.txt", "alpha");
    // Just the compressed size is changed; five data bytes are still there. Added to the data's
    // start at 35, 0x7fffffff gives 0x80000022, beyond a signed 32-bit value, and 0xffffffff wraps
    // to 34 in an unsigned one.
    WriteUint32(&record, 18, compressed_size);
    ostrel::FilePath file;
    EXPECT_THAT(UnzipSingleFile(target_, record, &file).message(),
                testing::EndsWith("entry error: (unknown error: invalid compressed data)"));
  }
}

TEST_F(UnzipSingleFileTest, EntriesThatWouldEscapeTheDirectoryAreRefused) {
  // The same name goes through both ways of reading, since the archive and the bare record are
  // extracted by separate attempts.
  for (const std::string& input : {MakeArchive({{"../escaped.txt", "out"}}), MakeBareRecord("../escaped.txt", "out")}) {
    ostrel::FilePath file;
    Status status = UnzipSingleFile(target_, input, &file);
    EXPECT_TRUE(status.IsError());
    EXPECT_FALSE(ostrel::PathExists(dir_.GetPath().AppendASCII("escaped.txt")));
    // The entry must be refused outright, not stripped of its ".." and written into the target.
    EXPECT_FALSE(ostrel::PathExists(target_.AppendASCII("escaped.txt")));
  }
}

// Notes each command name and returns a fixed status. Several listeners may share one `calls`
// vector, which they do not own, so its content shows how many of them ran.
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
  // One entry from each of the two listeners, which write to the same vector.
  EXPECT_THAT(calls, ElementsAre("FindElement", "FindElement"));
  EXPECT_FALSE(session.quit);
}

TEST(NotifyCommandListenersTest, AFailureEndsTheSession) {
  constexpr char kDeleted[] =
      "unknown error: session deleted because error encountered when notifying listeners of 'Click' command";
  constexpr char kCause[] = "\nfrom disconnected: listener broke";
  // Expected in each case that has a browser and absent from the one without.
  constexpr char kSessionInfo[] = "\n  (Session info: halvex=94.0.1.2)";
  // A full message is built from the "session deleted" line, a note if quitting failed, the
  // listener's error as the cause and the session information. When the session had already quit,
  // the listener's error comes back without the first line.
  const struct {
    const char* name;
    bool has_browser;
    bool detach;
    bool already_quit;
    bool quit_fails;
    // The browser is asked to quit once even if that fails, and not at all when the session is
    // detached, has already quit or has no browser.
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
    // Would succeed, but must not be reached. A single "Click" in `calls` afterwards proves that
    // the first failure stopped the round.
    session.command_listeners.push_back(std::make_unique<ScriptedListener>(Status(kOk), &calls));

    Status status = NotifyCommandListenersBeforeCommand(&session, "Click");

    // A session that had already quit keeps the listener's own code, so the caller can still see
    // the disconnect. In the other cases the code becomes an unknown error with the disconnect as
    // its cause.
    EXPECT_EQ(status.code(), c.already_quit ? kDisconnected : kUnknownError);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_TRUE(session.quit);
    EXPECT_EQ(quits, c.quits);
    EXPECT_THAT(calls, ElementsAre("Click"));
  }
}

// The value under "v" (or "outer.v"), or none when `value` is null.
ostrel::DictionaryValue ParamsWith(std::unique_ptr<ostrel::Value> value, const char* path = "v") {
  ostrel::DictionaryValue params;
  // With a null value the dictionary stays empty, so even "outer" is absent for the path
  // "outer.v".
  if (value) params.Set(path, std::move(value));
  return params;
}

std::unique_ptr<ostrel::Value> Double(double number) { return std::make_unique<ostrel::Value>(number); }

TEST(GetOptionalIntTest, IntegersAndIntegralDoublesWithinRange) {
  // This is 2^53 - 1. Adding 1 still gives an exact double, 2^53, which is the first value that
  // has to be refused.
  constexpr double kMaxSafe = 9007199254740991.0;
  const struct {
    const char* name;
    // A function instead of a value, because each case is built twice, once for each path, and the
    // dictionary takes ownership of what it is given.
    std::function<std::unique_ptr<ostrel::Value>()> make_value;  // null value: absent
    // An int takes -2^31 but not 2^31, which is one above its maximum of 2147483647. For an absent
    // value this is 0, the number the variable started with.
    std::optional<int> as_int;                                   // nullopt: refused
    // The wider reader takes 2^31 as well and stops at 2^53 - 1 on either side of zero. Fractions,
    // NaN, infinity and strings are refused by both readers.
    std::optional<int64_t> as_safe_int;
  } cases[] = {
      {"missing", [] { return nullptr; }, 0, 0},
      {"integer", [] { return std::make_unique<ostrel::Value>(-5); }, -5, -5},
      {"2.0", [] { return Double(2.0); }, 2, 2},
      {"2.5", [] { return Double(2.5); }, std::nullopt, std::nullopt},
      {"NaN", [] { return Double(std::nan("")); }, std::nullopt, std::nullopt},
      {"infinity", [] { return Double(INFINITY); }, std::nullopt, std::nullopt},
      {"2^31", [] { return Double(2147483648.0); }, std::nullopt, 2147483648},
      {"-2^31", [] { return Double(-2147483648.0); }, std::numeric_limits<int>::min(), -2147483648},
      {"2^53-1", [] { return Double(kMaxSafe); }, std::nullopt, 9007199254740991},
      {"-(2^53-1)", [] { return Double(-kMaxSafe); }, std::nullopt, -9007199254740991},
      {"2^53", [] { return Double(kMaxSafe + 1); }, std::nullopt, std::nullopt},
      {"-2^53", [] { return Double(-kMaxSafe - 1); }, std::nullopt, std::nullopt},
      {"string", [] { return std::make_unique<ostrel::Value>("2"); }, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    for (const char* path : {"v", "outer.v"}) {
      SCOPED_TRACE(std::string(c.name) + " at " + path);
      const ostrel::DictionaryValue params = ParamsWith(c.make_value(), path);
      const bool present = params.FindPath(path) != nullptr;

      int as_int = 0;
      // Starts as the opposite of the expected result, so the reader must set it to true for a
      // present value and to false for an absent one.
      bool has_int = !present;
      EXPECT_EQ(GetOptionalInt(params, path, &as_int, &has_int), c.as_int.has_value());
      // After a refusal the outputs are not checked, so the test promises nothing about their
      // content then.
      if (c.as_int) {
        EXPECT_EQ(has_int, present);
        EXPECT_EQ(as_int, *c.as_int);
      }

      int64_t as_safe_int = 0;
      bool has_safe_int = !present;
      EXPECT_EQ(GetOptionalSafeInt(params, path, &as_safe_int, &has_safe_int), c.as_safe_int.has_value());
      if (c.as_safe_int) {
        EXPECT_EQ(has_safe_int, present);
        EXPECT_EQ(as_safe_int, *c.as_safe_int);
      }
    }
  }
}

TEST(GetOptionalTest, OtherReadersAcceptOnlyTheirKind) {
  ostrel::DictionaryValue params;
  params.SetBoolean("flag", true);
  params.SetInteger("count", 3);
  // The dotted path also creates the dictionary "outer", which the dictionary and list readers are
  // tried on further down.
  params.SetString("outer.text", "x");
  params.Set("list", std::make_unique<ostrel::ListValue>());

  bool flag = false;
  bool has_value = false;
  EXPECT_TRUE(GetOptionalBool(params, "flag", &flag, &has_value));
  EXPECT_TRUE(flag && has_value);
  // A number is not taken as a truth value. These refusal checks leave out `has_value`, which may
  // be null.
  EXPECT_FALSE(GetOptionalBool(params, "count", &flag));

  double number = 0;
  EXPECT_TRUE(GetOptionalDouble(params, "count", &number, &has_value));
  EXPECT_EQ(number, 3.0);
  EXPECT_FALSE(GetOptionalDouble(params, "flag", &number));

  std::string text;
  EXPECT_TRUE(GetOptionalString(params, "outer.text", &text, &has_value));
  EXPECT_EQ(text, "x");
  EXPECT_FALSE(GetOptionalString(params, "count", &text));
  // The parent exists but the last part of the path does not, which counts as absent and not as an
  // error. `has_value` is true from the call before, so it must be cleared here.
  EXPECT_TRUE(GetOptionalString(params, "outer.missing", &text, &has_value));
  EXPECT_FALSE(has_value);

  const ostrel::DictionaryValue* dict = nullptr;
  EXPECT_TRUE(GetOptionalDictionary(params, "outer", &dict, &has_value));
  // The pointers are equal, so the result lives only as long as `params` does.
  EXPECT_EQ(dict, params.FindPath("outer"));  // a view, not a copy
  EXPECT_FALSE(GetOptionalDictionary(params, "list", &dict));

  const ostrel::ListValue* list = nullptr;
  EXPECT_TRUE(GetOptionalList(params, "list", &list, &has_value));
  EXPECT_EQ(list, params.FindPath("list"));
  EXPECT_FALSE(GetOptionalList(params, "outer", &list));
}

TEST(SetSafeIntTest, IntegerWhenItFitsElseDouble) {
  ostrel::DictionaryValue params;
  // The largest int, followed by the next number up and the first one below the int range. Only
  // this one is stored as an integer; -2147483649 and 2147483648 become doubles.
  ASSERT_TRUE(SetSafeInt(&params, "a.max", 2147483647));
  ASSERT_TRUE(SetSafeInt(&params, "a.above", 2147483648));
  ASSERT_TRUE(SetSafeInt(&params, "below", -2147483649));
  EXPECT_TRUE(params.FindPath("a.max")->is_int());
  EXPECT_EQ(*params.FindPath("a.above"), ostrel::Value(2147483648.0));
  EXPECT_EQ(*params.FindPath("below"), ostrel::Value(-2147483649.0));

  int64_t round_trip = 0;
  // The lowest number a double is trusted to hold exactly. It is stored as a double and must come
  // back without loss.
  ASSERT_TRUE(SetSafeInt(&params, "safe", -9007199254740991));
  ASSERT_TRUE(GetOptionalSafeInt(params, "safe", &round_trip));
  EXPECT_EQ(round_trip, -9007199254740991);
}

TEST(WindowHandleTest, PrefixIsAddedAndRequired) {
  EXPECT_EQ(WebViewIdToWindowHandle("ABC"), "VQwindow-ABC");
  const struct {
    const char* handle;
    bool ok;
    // The text after the prefix, which may be empty: "VQwindow-" alone is accepted. The prefix is
    // compared with its case, so "vqwindow-ABC" is refused.
    const char* id;
  } cases[] = {
      {"VQwindow-ABC", true, "ABC"},
      {"VQwindow-", true, ""},
      {"vqwindow-ABC", false, "unchanged"},
      {"ABC", false, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    // The marker shows that a refused handle leaves the output as it was.
    std::string id = "unchanged";
    EXPECT_EQ(WindowHandleToWebViewId(c.handle, &id), c.ok);
    EXPECT_EQ(id, c.id);
  }
}

}  // namespace
