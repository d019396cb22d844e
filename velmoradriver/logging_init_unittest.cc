// InitLogging changes process-wide state, so every case runs it in a child
// process that a death test forks, and checks what the child wrote.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/logging.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::MatchesRegex;

// The doubled backslashes leave single ones in the regex, so brackets and dot match literally:
// "[12.345]" fits, "[12.34]" does not.
constexpr char kSecondsStamp[] = "\\[[0-9]+\\.[0-9]{3}\\]";
// Only digit counts and separators are checked, not ranges, so a stamp with an impossible date
// would still match. Six decimals here against three above keep the two forms apart.
constexpr char kReadableStamp[] = "\\[[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}\\]";

// In the child: sets the process command line to the switches, runs
// InitLogging and then the body, and exits 0 when both succeed, else 1.
// Stdout goes to stderr so that the death test sees the failure reasons.
[[noreturn]] void InitLoggingAndRun(
    const std::vector<std::string>& switches, const std::function<bool()>& body = [] { return true; }) {
  // Must come before InitLogging: the duplicate descriptor keeps pointing at the death test's pipe
  // even if stderr is later redirected to a log file.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  // Without a buffer, printed text reaches the shared pipe at once and keeps its order relative to
  // stderr.
  setvbuf(stdout, nullptr, _IONBF, 0);
  std::vector<std::string> argv = {"velmoradriver"};
  argv.insert(argv.end(), switches.begin(), switches.end());
  // These pointers borrow from the strings in argv, so they are collected only after argv has its
  // final size; a later insert could move the strings and leave them dangling.
  std::vector<const char*> c_argv;
  for (const std::string& arg : argv) c_argv.push_back(arg.c_str());
  ostrel::CommandLine::Init(static_cast<int>(c_argv.size()), c_argv.data());
  // The && skips the body when InitLogging fails, and both failures exit with 1. A case that
  // expects 1 therefore needs the reason text to tell them apart.
  std::exit(InitLogging(9515) && body() ? 0 : 1);
}

// A file that cannot be opened gives an empty vector, just like an empty file. A final line break
// adds no extra element: "a\nb\n" gives two lines.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The temporary stream is flushed and closed at the end of the statement, so a child forked
// afterwards sees the full contents. Earlier contents are replaced.
void WriteFile(const std::string& path, const std::string& contents) { std::ofstream(path) << contents; }

// Gives each case a log path with no file behind it. The child writes the file, and the parent
// reads it after EXPECT_EXIT has seen the child exit.
class InitLoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "fast" style forks without running the test binary again, so the child keeps the
    // parent's memory, including log_path_ and captured variables. A re-executed child would run
    // SetUp itself and compute a different path from its own process id.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The process id separates test binaries running at the same time; cases within one process
    // share the name, hence the removal before and after each.
    log_path_ = ::testing::TempDir() + "velmora_init_logging_" + std::to_string(getpid()) + ".log";
    std::remove(log_path_.c_str());
  }
  void TearDown() override { std::remove(log_path_.c_str()); }

  std::string LogPathSwitch() const { return "--log-path=" + log_path_; }

  std::string log_path_;
};

// Conflicts are judged by which switches are present, not by their values: "--silent" with
// "--log-level=OFF" is refused as well. The first row fails because level names are
// case-sensitive.
TEST_F(InitLoggingTest, RefusesUnusableOptions) {
  const struct {
    std::vector<std::string> switches;
    const char* reason;
  } cases[] = {
      {{"--log-level=info"}, "Invalid --log-level value\\."},
      {{"--log-level=INFO", "--verbose"}, "Only one of --log-level, --verbose, or --silent is allowed\\."},
      {{"--silent", "--verbose"}, "Only one of --log-level, --verbose, or --silent is allowed\\."},
      {{"--silent", "--log-level=OFF"}, "Only one of --log-level, --verbose, or --silent is allowed\\."},
      {{"--log-path=/nonexistent-velmora-dir/driver.log"}, "Failed to redirect stderr to log file\\."},
  };
  // Each EXPECT_EXIT forks a fresh child, so the command line and handler set up for one row
  // cannot reach the next.
  for (const auto& c : cases) EXPECT_EXIT(InitLoggingAndRun(c.switches), ExitedWithCode(1), c.reason);
  // Each switch is accepted alone, which shows that the refusals above come from the combination.
  for (const char* single : {"--silent", "--verbose", "--log-level=SEVERE"})
    EXPECT_EXIT(InitLoggingAndRun({single}), ExitedWithCode(0), "");
}

// Shows how macros map to level names: LOG(ERROR) is written as SEVERE and VLOG(0) as INFO.
// Returning true leaves the exit code to InitLogging.
auto LogAtThreeLevels = [] {
  LOG(WARNING) << "careful";
  LOG(ERROR) << "broken";
  VLOG(0) << "chatty";
  return true;
};

TEST_F(InitLoggingTest, StderrGetsWarningsAndAboveWithSecondsStamps) {
  // The anchors allow exactly these two lines, so the INFO line "chatty" must be missing: without
  // switches the threshold is WARNING.
  const std::string expected =
      std::string("^") + kSecondsStamp + "\\[WARNING\\]: careful\n" + kSecondsStamp + "\\[SEVERE\\]: broken\n$";
  EXPECT_EXIT(InitLoggingAndRun({}, LogAtThreeLevels), ExitedWithCode(0), expected);
  // Readable stamps need a log file.
  EXPECT_EXIT(InitLoggingAndRun({"--readable-timestamp"}, LogAtThreeLevels), ExitedWithCode(0), expected);
}

TEST_F(InitLoggingTest, VerboseShowsDebugLinesOfDriverSources) {
  // The SessionLog destructor itself writes a DEBUG line, even for a log that never held an entry.
  // That makes it a handy source of a driver message one step below INFO.
  auto destroy_empty_log = [] {
    SessionLog log("browser", LogLevel::kAll);
    return true;
  };
  EXPECT_EXIT(InitLoggingAndRun({"--verbose"}, destroy_empty_log), ExitedWithCode(0),
              std::string(kSecondsStamp) + "\\[DEBUG\\]: Log type 'browser' lost 0 entries on destruction\n");
  EXPECT_EXIT(InitLoggingAndRun({"--log-level=INFO"}, destroy_empty_log), ExitedWithCode(0), "^$");
}

TEST_F(InitLoggingTest, LogFileStartsWithStartupLinesAndHoldsInfo) {
  // The empty-output pattern proves that nothing reaches the original stderr once a log file is
  // given.
  EXPECT_EXIT(InitLoggingAndRun({LogPathSwitch()}, LogAtThreeLevels), ExitedWithCode(0), "^$");
  std::vector<std::string> lines = ReadLines(log_path_);
  // Two start-up lines plus three from LogAtThreeLevels. "chatty" is among them, so with a log
  // file the default threshold is INFO instead of WARNING. The assertion also guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 5u);
  const std::string stamp = kSecondsStamp;
  EXPECT_THAT(lines[0], MatchesRegex(stamp + "\\[INFO\\]: Starting VelmoraDriver [0-9.]+ \\(.+\\) on port 9515"));
  EXPECT_THAT(lines[1], MatchesRegex(stamp + "\\[INFO\\]: Please see https://velmoradriver\\.dev/"
                                             "security-considerations for suggestions on keeping VelmoraDriver "
                                             "safe\\."));
  EXPECT_THAT(lines[2], MatchesRegex(stamp + "\\[WARNING\\]: careful"));
  EXPECT_THAT(lines[3], MatchesRegex(stamp + "\\[SEVERE\\]: broken"));
  EXPECT_THAT(lines[4], MatchesRegex(stamp + "\\[INFO\\]: chatty"));
}

// The two runs build on each other: the first appends two start-up lines to the one written here,
// making 3, and the second starts from that file and must leave only its own 2.
TEST_F(InitLoggingTest, LogFileIsTruncatedUnlessAppending) {
  WriteFile(log_path_, "earlier run\n");
  EXPECT_EXIT(InitLoggingAndRun({LogPathSwitch(), "--append-log"}), ExitedWithCode(0), "");
  std::vector<std::string> lines = ReadLines(log_path_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier run");

  EXPECT_EXIT(InitLoggingAndRun({LogPathSwitch()}), ExitedWithCode(0), "");
  lines = ReadLines(log_path_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], MatchesRegex(".*Starting VelmoraDriver.*"));
}

TEST_F(InitLoggingTest, ReadableTimestampsWithLogPath) {
  EXPECT_EXIT(InitLoggingAndRun({LogPathSwitch(), "--readable-timestamp"}, LogAtThreeLevels), ExitedWithCode(0), "");
  std::vector<std::string> lines = ReadLines(log_path_);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_THAT(lines[0], MatchesRegex(std::string(kReadableStamp) + "\\[INFO\\]: Starting VelmoraDriver .*"));
  // Index 3 is the SEVERE line, after two start-up lines and the warning.
  EXPECT_THAT(lines[3], MatchesRegex(std::string(kReadableStamp) + "\\[SEVERE\\]: broken"));
}

TEST_F(InitLoggingTest, SilentWritesNothingToTheLogFile) {
  EXPECT_EXIT(InitLoggingAndRun({LogPathSwitch(), "--silent"}, LogAtThreeLevels), ExitedWithCode(0), "");
  // Passes for a missing file as well as an empty one; the rule tested is that no line is written,
  // start-up lines included.
  EXPECT_TRUE(ReadLines(log_path_).empty());
}

TEST_F(InitLoggingTest, ReplayableShowsValuesInFull) {
  const std::string long_text(250, 'r');
  // Capturing by reference works because the forked child has its own copy of the parent's stack.
  // At 250 bytes the text is over the 200-byte limit, so without "--replayable" the comparison is
  // false and the child exits with 1.
  auto shown_whole = [&long_text] {
    return FormatValueForDisplay(ostrel::Value(long_text)) == "\"" + long_text + "\"";
  };
  EXPECT_EXIT(InitLoggingAndRun({"--replayable"}, shown_whole), ExitedWithCode(0), "");
  EXPECT_EXIT(InitLoggingAndRun({}, shown_whole), ExitedWithCode(1), "");
}

// The session whose thread logs; stands in for the session code's lookup.
SessionLog* g_session_driver_log = nullptr;
// The getter type is a plain function pointer and cannot carry state, so the log is passed through
// the global.
SessionLog* CurrentTestDriverLog() { return g_session_driver_log; }

TEST_F(InitLoggingTest, SessionDriverLogGetsEveryMessageItsLevelAllows) {
  auto log_into_session = [] {
    SessionLog driver_log("driver", LogLevel::kAll);
    g_session_driver_log = &driver_log;
    SetCurrentDriverLogGetter(&CurrentTestDriverLog);
    VLOG(0) << "session only";
    LOG(WARNING) << "both";
    // Cleared while driver_log is still alive, because its destructor logs a line and the message
    // handler would otherwise be handed a log that is being destroyed.
    g_session_driver_log = nullptr;
    std::unique_ptr<ostrel::ListValue> entries = driver_log.GetAndClearEntries();
    std::string first, second;
    // Checking the size first keeps both index accesses valid. Stored messages keep the line break
    // that the logging macros add.
    return entries->size() == 2 && (*entries)[0].GetDict().GetString("message", &first) && first == "session only\n" &&
           (*entries)[1].GetDict().GetString("message", &second) && second == "both\n";
  };
  EXPECT_EXIT(InitLoggingAndRun({}, log_into_session), ExitedWithCode(0),
              std::string("^") + kSecondsStamp + "\\[WARNING\\]: both\n$");
}

// A message is wanted if either side wants it. With no switches and a session at INFO, the lower
// of WARNING (3) and INFO (2) is 2, so verbose level 0 is on and level 1, which needs DEBUG (1),
// is off. The "--silent" row shows that a silenced driver does not mute the session.
TEST_F(InitLoggingTest, VerboseCheckTakesTheLowerOfDriverAndSessionLevels) {
  const struct {
    std::vector<std::string> switches;
    LogLevel session_level;
    bool info_on;
    bool debug_on;
  } cases[] = {
      {{}, LogLevel::kOff, false, false},
      {{}, LogLevel::kInfo, true, false},
      {{}, LogLevel::kAll, true, true},
      {{"--verbose"}, LogLevel::kOff, true, true},
      {{"--log-level=INFO"}, LogLevel::kOff, true, false},
      {{"--silent"}, LogLevel::kDebug, true, true},
  };
  for (const auto& c : cases) {
    auto check = [&c] {
      SessionLog driver_log("driver", c.session_level);
      g_session_driver_log = &driver_log;
      SetCurrentDriverLogGetter(&CurrentTestDriverLog);
      bool matches = IsVerboseLogOn(0) == c.info_on && IsVerboseLogOn(1) == c.debug_on;
      g_session_driver_log = nullptr;
      return matches;
    };
    EXPECT_EXIT(InitLoggingAndRun(c.switches, check), ExitedWithCode(0), "")
        << "session level " << LogLevelToName(c.session_level);
  }
  // Without a session, only the driver level counts.
  EXPECT_EXIT(InitLoggingAndRun({"--log-level=INFO"}, [] { return IsVerboseLogOn(0) && !IsVerboseLogOn(1); }),
              ExitedWithCode(0), "");
}

}  // namespace
