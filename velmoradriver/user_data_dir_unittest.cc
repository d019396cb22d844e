/*
 * Checks the profile files by preparing a temporary directory and parsing what ends up on disk.
 * The cases cover a new profile, which gets the templates, custom values merged over a template or
 * over existing files, and refusals that must leave the old text as it was. The last test lowers
 * the process's file size limit to make a write break off midway, then looks for both the
 * untouched old file and a forgotten temporary one.
 */
#include "velmoradriver/user_data_dir.h"

#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/files/file_enumerator.h"
#include "ostrel/base/files/file_util.h"
#include "ostrel/base/files/owned_temp_dir.h"
#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"

namespace {

using ostrel::FilePath;
using testing::StartsWith;

std::unique_ptr<ostrel::DictionaryValue> Dict(const std::string& json) {
  return ostrel::DictionaryValue::From(ostrel::JsonReader::Read(json));
}

class UserDataDirTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUnique()); }

  FilePath Preferences() const { return dir_.GetPath().Append("Default").Append("Preferences"); }
  FilePath LocalState() const { return dir_.GetPath().Append("Local State"); }
  std::unique_ptr<ostrel::DictionaryValue> ReadDict(const FilePath& path) {
    std::string text;
    EXPECT_TRUE(ostrel::ReadFileToString(path, &text));
    return Dict(text);
  }

  ostrel::OwnedTempDir dir_;
};

TEST_F(UserDataDirTest, NewProfileGetsTheTemplates) {
  ASSERT_TRUE(PrepareUserDataDir(dir_.GetPath(), nullptr, nullptr).IsOk());
  std::unique_ptr<ostrel::DictionaryValue> prefs = ReadDict(Preferences());
  ASSERT_TRUE(prefs);
  const char* const false_paths[] = {
      "alternate_error_pages.enabled",
      "autofill.enabled",
      "browser.check_default_browser",
      "distribution.import_bookmarks",
      "distribution.import_history",
      "distribution.import_search_engine",
      "distribution.make_halvex_default_for_user",
      "dns_prefetching.enabled",
      "profile.password_manager_enabled",
      "safebrowsing.enabled",
      "search.suggest_enabled",
      "translate.enabled",
  };
  for (const char* path : false_paths) {
    // Starts as the opposite of the expected value, so a getter that returns true but stores
    // nothing cannot pass.
    bool value = true;
    EXPECT_TRUE(prefs->GetBoolean(path, &value)) << path;
    EXPECT_FALSE(value) << path;
  }
  bool skip = false;
  EXPECT_TRUE(prefs->GetBoolean("distribution.skip_first_run_ui", &skip) && skip);
  const char* const one_paths[] = {
      "profile.default_content_settings.geolocation",   "profile.default_content_settings.mouselock",
      "profile.default_content_settings.notifications", "profile.default_content_settings.popups",
      "profile.default_content_settings.ppapi-broker",  "profile.default_content_setting_values.geolocation",
  };
  for (const char* path : one_paths) {
    int value = 0;
    EXPECT_TRUE(prefs->GetInteger(path, &value) && value == 1) << path;
  }
  const ostrel::DictionaryValue* pair = nullptr;
  ASSERT_TRUE(prefs->GetDictionary("profile.content_settings.pattern_pairs", &pair));
  const ostrel::DictionaryValue* media = nullptr;
  // The pattern is one literal key, so it is looked up as it stands and not as a dotted path.
  ASSERT_TRUE(pair->GetDictionaryWithoutPathExpansion("https://*,*", &media));
  std::string audio, video;
  EXPECT_TRUE(media->GetString("media-stream.audio", &audio));
  EXPECT_TRUE(media->GetString("media-stream.video", &video));
  EXPECT_EQ(audio + video, "DefaultDefault");

  std::unique_ptr<ostrel::DictionaryValue> local_state = ReadDict(LocalState());
  ASSERT_TRUE(local_state);
  // Comparing the whole dictionary also catches extra keys, which the single lookups in
  // Preferences would not.
  EXPECT_EQ(*local_state, *Dict(R"({"background_mode":{"enabled":false},"ssl":{"rev_checking":{"enabled":false}}})"));

  // Starts non-empty, so the comparison holds only if the read really replaced it with the file's
  // empty content.
  std::string first_run = "x";
  EXPECT_TRUE(ostrel::ReadFileToString(dir_.GetPath().Append("First Run"), &first_run));
  EXPECT_EQ(first_run, "");
}

TEST_F(UserDataDirTest, DottedKeysMergeIntoTheTemplate) {
  std::unique_ptr<ostrel::DictionaryValue> custom =
      Dict(R"({"profile.default_content_settings.popups":0,"download.default_directory":"/d"})");
  ASSERT_TRUE(PrepareUserDataDir(dir_.GetPath(), custom.get(), nullptr).IsOk());
  std::unique_ptr<ostrel::DictionaryValue> prefs = ReadDict(Preferences());
  // Both start at -1, which neither the template nor the custom value uses. Popups must change
  // from 1 to 0 while its neighbour notifications keeps the template's 1, which shows that the
  // dotted key did not replace the whole group.
  int popups = -1, notifications = -1;
  EXPECT_TRUE(prefs->GetInteger("profile.default_content_settings.popups", &popups));
  EXPECT_TRUE(prefs->GetInteger("profile.default_content_settings.notifications", &notifications));
  EXPECT_EQ(popups, 0);
  EXPECT_EQ(notifications, 1);
  std::string download;
  EXPECT_TRUE(prefs->GetString("download.default_directory", &download));
  EXPECT_EQ(download, "/d");
}

TEST_F(UserDataDirTest, ExistingFilesAreKeptAndMergedOver) {
  ASSERT_TRUE(ostrel::CreateDirectory(Preferences().DirName()));
  ASSERT_TRUE(ostrel::WriteFile(Preferences(), R"({"own":{"a":1,"b":2}})"));
  ASSERT_TRUE(ostrel::WriteFile(LocalState(), R"({"mine":true})"));
  std::unique_ptr<ostrel::DictionaryValue> custom = Dict(R"({"own.b":3})");
  std::unique_ptr<ostrel::DictionaryValue> local = Dict(R"({"x.y":"z"})");
  ASSERT_TRUE(PrepareUserDataDir(dir_.GetPath(), custom.get(), local.get()).IsOk());
  // Equality of the whole file shows that no template values are mixed into one that was already
  // there: b goes from 2 to 3, a stays, and nothing else appears.
  EXPECT_EQ(*ReadDict(Preferences()), *Dict(R"({"own":{"a":1,"b":3}})"));
  EXPECT_EQ(*ReadDict(LocalState()), *Dict(R"({"mine":true,"x":{"y":"z"}})"));
}

TEST_F(UserDataDirTest, FilesThatAreNotJsonObjectsAreRefused) {
  for (const char* text : {"not json", "[1, 2]", ""}) {
    SCOPED_TRACE(text);
    // Preferences is handled before Local State, so each round still writes it without trouble and
    // the refusal comes from the second file. The empty text stands for a file that could not be
    // read, which reaches the parser as the same empty string.
    ASSERT_TRUE(ostrel::WriteFile(LocalState(), text));
    Status status = PrepareUserDataDir(dir_.GetPath(), nullptr, nullptr);
    EXPECT_EQ(status.code(), kUnknownError);
    EXPECT_THAT(status.message(), StartsWith("unknown error: cannot parse internal JSON template: "));
    std::string kept;
    ASSERT_TRUE(ostrel::ReadFileToString(LocalState(), &kept));
    // The parse fails before a replacement is started, so a broken file stays as the user left it.
    EXPECT_EQ(kept, text);
  }
  // The reader's own message follows.
  ASSERT_TRUE(ostrel::WriteFile(LocalState(), "{"));
  // The column is left open, so the test depends on the reader reporting a position and not on the
  // exact place where it gives up.
  EXPECT_THAT(PrepareUserDataDir(dir_.GetPath(), nullptr, nullptr).message(),
              testing::MatchesRegex("unknown error: cannot parse internal JSON template: Line: 1, column: .*"));
}

TEST_F(UserDataDirTest, DefaultDirectoryThatCannotBeMade) {
  ASSERT_TRUE(ostrel::WriteFile(dir_.GetPath().Append("Default"), "a file in the way"));
  EXPECT_EQ(PrepareUserDataDir(dir_.GetPath(), nullptr, nullptr).message(),
            "unknown error: cannot create default profile directory");
}

// Files may grow only to a few bytes while the object lives, as on a full
// disk; writes beyond fail instead of raising a signal.
class SmallFileLimit {
 public:
  // The signal has to be ignored before the limit drops, because the default action of SIGXFSZ
  // ends the process. Once it is ignored, a write past the limit returns an error that the code
  // under test can handle.
  explicit SmallFileLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not raise a lowered hard limit.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SmallFileLimit() {
    // Undone in reverse order, so the signal is still ignored for as long as the small limit
    // holds.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_;
  sighandler_t old_handler_;
};

TEST_F(UserDataDirTest, AFailedRewriteLeavesTheOldFileWhole) {
  const std::string old_text = R"({"kept":"the whole of the old preferences"})";
  ASSERT_TRUE(ostrel::CreateDirectory(Preferences().DirName()));
  ASSERT_TRUE(ostrel::WriteFile(Preferences(), old_text));
  std::unique_ptr<ostrel::DictionaryValue> custom = Dict(R"({"more":"values than the limit allows"})");
  {
    // Eight bytes let the write begin and then fail partway, since the merged text is longer. The
    // block ends before the file is read back, so the limit covers just the rewrite.
    SmallFileLimit limit(8);
    Status status = WritePrefsFile(old_text, custom.get(), Preferences());
    EXPECT_EQ(status.message(), "unknown error: failed to write prefs file");
  }
  std::string text;
  ASSERT_TRUE(ostrel::ReadFileToString(Preferences(), &text));
  EXPECT_EQ(text, old_text);
  // No half-written file is left beside it.
  ostrel::FileEnumerator files(Preferences().DirName(), false, ostrel::FileEnumerator::FILES);
  int count = 0;
  for (FilePath path = files.Next(); !path.empty(); path = files.Next()) ++count;
  // One file means Preferences alone: the temporary file made in the same directory was deleted
  // after the failure.
  EXPECT_EQ(count, 1);
}

}  // namespace
