#ifndef VELMORADRIVER_LOGGING_H_
#define VELMORADRIVER_LOGGING_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "ostrel/base/time.h"

// Severity levels of the driver log and of the per-session logs, in order.
enum class LogLevel : int {
  kAll = 0,
  kDebug = 1,
  kInfo = 2,
  kWarning = 3,
  kSevere = 4,
  kOff = 5,
};

// "ALL", "DEBUG", "INFO", "WARNING", "SEVERE" or "OFF".
const char* LogLevelToName(LogLevel level);
// Exact, case-sensitive match of one of the level names.
bool LogLevelFromName(const std::string& name, LogLevel* level);

// A log that accepts entries.
class Log {
 public:
  virtual ~Log();

  virtual void AddEntryTimestamped(const ostrel::Time& timestamp, LogLevel level, const std::string& source,
                                   const std::string& message) = 0;
  // True when everything it held has been taken out.
  virtual bool Emptied() const = 0;

  // Stamped with the current wall-clock time.
  void AddEntry(LogLevel level, const std::string& message);
  void AddEntry(LogLevel level, const std::string& source, const std::string& message);
};

// One per-session log of one type ("driver", "browser", "performance" or
// "devtools"). Entries are {"timestamp", "level", ["source",] "message"}
// dictionaries kept in batches, so that a client reads a large log in parts.
// Filled and emptied on the session's thread only.
class SessionLog : public Log {
 public:
  static constexpr size_t kMaxEntriesPerBatch = 100000;

  SessionLog(const std::string& type, LogLevel min_level);
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;
  ~SessionLog() override;

  const std::string& type() const { return type_; }
  LogLevel min_level() const { return min_level_; }
  void set_min_level(LogLevel min_level) { min_level_ = min_level; }

  // Entries below the minimum level are dropped.
  void AddEntryTimestamped(const ostrel::Time& timestamp, LogLevel level, const std::string& source,
                           const std::string& message) override;
  // The oldest batch, or an empty list once nothing is left.
  std::unique_ptr<ostrel::ListValue> GetAndClearEntries();
  bool Emptied() const override;

 private:
  const std::string type_;
  LogLevel min_level_;
  bool emptied_ = true;
  std::deque<std::unique_ptr<ostrel::ListValue>> batches_;
};

// The "driver" log of the session bound to the calling thread, or null when
// the thread carries none. The session code installs it before any session
// thread starts; until then no thread has one, so messages go to stderr only
// and the verbose check treats the session's level as OFF.
using CurrentDriverLogGetter = SessionLog* (*)();
void SetCurrentDriverLogGetter(CurrentDriverLogGetter getter);

// Reads the logging options of the process command line and installs the
// driver's message handler. Called once on the main thread before other
// threads start. False when the options are unusable; the reason has been
// printed on stdout.
bool InitLogging(uint16_t port);

// Whether a verbose statement of this level would be made; lets callers skip
// building expensive log text. False before InitLogging.
bool IsVerboseLogOn(int verbose_level);

// Pretty-printed JSON without the final line break.
std::string PrettyPrintValue(const ostrel::Value& value);
// As PrettyPrintValue, with the value of every "privateKey" member, at any
// depth, written as a placeholder.
std::string PrettyPrintValueForLog(const ostrel::Value& value);
// As PrettyPrintValueForLog, shortened by TruncateForDisplay unless
// "replayable" was given.
std::string FormatValueForDisplay(const ostrel::Value& value);
// A deep copy with long strings cut to 200 bytes and dictionaries and lists
// cut to their first 19 members, marking what was left out.
std::unique_ptr<ostrel::Value> TruncateForDisplay(const ostrel::Value& value);

// The start-up sentence pointing to the page on keeping the driver safe.
const std::string& GetSecurityNotice();

#endif  // VELMORADRIVER_LOGGING_H_
