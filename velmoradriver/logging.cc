/*
 * Sends log statements to stderr, or to the file that stderr is redirected to, and to the log of
 * the current session. InitLogging turns command-line switches into the globals below and installs
 * ShouldLogVerbose as the filter and HandleLogMessage as the handler; from then on each
 * destination applies its own minimum level. SessionLog collects its entries in batches and gives
 * them out oldest first. The functions that print JSON values hide private keys and, for display,
 * shorten long values.
 */
#include "velmoradriver/logging.h"

#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <utility>

#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/system/command_line.h"
#include "velmoradriver/version.h"

namespace {

// Indexed by the numeric value of LogLevel, so the order must follow the enum; LogLevelFromName
// turns an index back into a level.
constexpr const char* kLevelNames[] = {"ALL", "DEBUG", "INFO", "WARNING", "SEVERE", "OFF"};

// Verbose statements up to level 3 for every source file of the driver.
constexpr char kDefaultVModule[] = "*/velmoradriver/*=3";

// Limits the whole result, ellipsis included; a string of exactly 200 bytes is left as it is.
constexpr size_t kMaxDisplayedStringBytes = 200;
constexpr char kDisplayEllipsis[] = "...";
// Applies to dictionaries and lists alike; the marker for omitted entries comes on top, so a
// shortened one has 20.
constexpr size_t kMaxDisplayedMembers = 19;
constexpr char kOmittedEntriesKey[] = "~~~";
// Members whose values never reach a log line in the clear: the private keys
// of WebAuthn credentials, in commands, DevTools traffic and answers alike.
constexpr char kSecretKey[] = "privateKey";
constexpr char kHiddenSecretText[] = "<hidden>";

// Written by InitLogging before other threads exist, only read afterwards.
LogLevel g_driver_level = LogLevel::kWarning;
// Can become true only together with --log-path, as InitLogging reads the switch just in that
// case.
bool g_readable_timestamp = false;
// Turned off by --replayable, so that logged values stay complete enough to be played back.
bool g_shorten_for_display = true;
using VerboseCheck = bool (*)(int verbose_level);
// Null until InitLogging sets it; until then IsVerboseLogOn answers false.
VerboseCheck g_verbose_check = nullptr;

std::atomic<CurrentDriverLogGetter> g_current_driver_log_getter{nullptr};

SessionLog* GetCurrentDriverLog() {
  // Reads the atomic once, so that the pointer tested is also the pointer called, even if another
  // thread replaces it in between.
  CurrentDriverLogGetter getter = g_current_driver_log_getter;
  return getter ? getter() : nullptr;
}

// A statement is needed if either destination wants it, so the lower of the two thresholds
// decides. With the driver at WARNING and a session log at ALL, the DEBUG of a level 1 statement
// passes for the session's sake. Without a session log, OFF leaves the driver's level alone to
// decide.
bool ShouldLogVerbose(int verbose_level) {
  LogLevel level = verbose_level > 0 ? LogLevel::kDebug : LogLevel::kInfo;
  SessionLog* driver_log = GetCurrentDriverLog();
  LogLevel session_level = driver_log ? driver_log->min_level() : LogLevel::kOff;
  return level >= std::min(g_driver_level, session_level);
}

LogLevel LogLevelFromSeverity(ostrel::logging::LogSeverity severity) {
  switch (severity) {
    case ostrel::logging::LOGGING_INFO:
      return LogLevel::kInfo;
    case ostrel::logging::LOGGING_WARNING:
      return LogLevel::kWarning;
    case ostrel::logging::LOGGING_ERROR:
    case ostrel::logging::LOGGING_FATAL:
      return LogLevel::kSevere;
    // Whatever is not named above counts as DEBUG, the level that ShouldLogVerbose also gives to
    // verbose levels above 0.
    default:
      return LogLevel::kDebug;
  }
}

// Seconds since the Unix epoch on the monotonic clock, so that the stamps of
// one run never go backwards when the wall clock is adjusted.
double MonotonicSecondsSinceUnixEpoch() {
  // Computed once, at the first call. If the ticks then stand at 500 s and the wall clock at
  // 1700000000 s, the epoch lies at tick -1699999500; two seconds later 502 minus that gives
  // 1700000002, whatever the wall clock did meanwhile.
  static const ostrel::TimeTicks unix_epoch_ticks =
      ostrel::TimeTicks::Now() - (ostrel::Time::Now() - ostrel::Time::UnixEpoch());
  return (ostrel::TimeTicks::Now() - unix_epoch_ticks).InSecondsF();
}

std::string FormatLogLine(LogLevel level, const char* message) {
  const char* level_name = LogLevelToName(level);
  if (!g_readable_timestamp)
    return ostrel::StringPrintf("[%.3lf][%s]: %s", MonotonicSecondsSinceUnixEpoch(), level_name, message);
  // The readable form takes the local wall clock, so unlike the default stamps these can jump when
  // the clock is adjusted.
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm_mon counts from 0 and tm_year from 1900, so 10 and 123 print as 11 and 2023.
  return ostrel::StringPrintf("[%02d-%02d-%04d %02d:%02d:%02d.%06ld][%s]: %s", local.tm_mon + 1, local.tm_mday,
                              local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                              static_cast<long>(now.tv_usec), level_name, message);
}

bool HandleLogMessage(ostrel::logging::LogSeverity severity, const char* /*file*/, int /*line*/, size_t message_start,
                      const std::string& str) {
  LogLevel level = LogLevelFromSeverity(severity);
  // Only the text from message_start on is used; what stands before it gives way to the stamp and
  // level added here.
  const char* message = str.c_str() + message_start;
  if (level >= g_driver_level) {
    // One write per message keeps the lines of different threads apart.
    std::string log_line = FormatLogLine(level, message);
    fwrite(log_line.data(), 1, log_line.size(), stderr);
    // After redirection to a file stderr may be buffered, so flushing brings each line into the
    // log at once.
    fflush(stderr);
  }
  // Outside the level check above on purpose: the session log has a minimum of its own and may
  // keep messages that the driver log leaves out.
  if (SessionLog* driver_log = GetCurrentDriverLog()) driver_log->AddEntry(level, message);
  return true;
}

// Returns false, having said why on stdout, when stderr cannot be redirected.
bool RedirectStderrToLogFile(const std::string& path, bool append) {
  if (freopen(path.c_str(), append ? "a" : "w", stderr)) return true;
  printf("Failed to redirect stderr to log file.\n");
  return false;
}

// Reads "silent", "verbose" and "log-level"; at most one may be given.
bool ReadDriverLevel(const ostrel::CommandLine& cmd_line) {
  // Each switch sets the level as it is read, so g_driver_level may already have changed when a
  // conflict makes this return false.
  int level_options = 0;
  if (cmd_line.HasSwitch("silent")) {
    g_driver_level = LogLevel::kOff;
    ++level_options;
  }
  if (cmd_line.HasSwitch("verbose")) {
    g_driver_level = LogLevel::kAll;
    ++level_options;
  }
  if (cmd_line.HasSwitch("log-level")) {
    if (!LogLevelFromName(cmd_line.GetSwitchValueASCII("log-level"), &g_driver_level)) {
      printf("Invalid --log-level value.\n");
      return false;
    }
    ++level_options;
  }
  if (level_options > 1) {
    printf("Only one of --log-level, --verbose, or --silent is allowed.\n");
    return false;
  }
  return true;
}

std::unique_ptr<ostrel::Value> TruncateDictionary(const ostrel::DictionaryValue& dict) {
  auto truncated = std::make_unique<ostrel::DictionaryValue>();
  size_t count = 0;
  for (const auto& [key, item] : dict) {
    // True at the 20th member, when 19 have been copied. The marker takes its place and the rest
    // is dropped, while a dictionary of exactly 19 members stays whole.
    if (count++ == kMaxDisplayedMembers) {
      truncated->SetWithoutPathExpansion(kOmittedEntriesKey, std::make_unique<ostrel::Value>(kDisplayEllipsis));
      break;
    }
    // Goes back through TruncateForDisplay, so the limits apply afresh at every depth of nesting.
    truncated->SetWithoutPathExpansion(key, TruncateForDisplay(item));
  }
  return truncated;
}

std::unique_ptr<ostrel::Value> TruncateList(const ostrel::ListValue& list) {
  auto truncated = std::make_unique<ostrel::ListValue>();
  size_t count = 0;
  for (const ostrel::Value& item : list) {
    if (count++ == kMaxDisplayedMembers) {
      // A list has no keys, so here the ellipsis is simply one more element.
      truncated->AppendString(kDisplayEllipsis);
      break;
    }
    truncated->Append(TruncateForDisplay(item));
  }
  return truncated;
}

// Searches in depth and stops at the first match. The member's name alone decides, whatever its
// value is.
bool HoldsSecret(const ostrel::Value& value) {
  if (const ostrel::DictionaryValue* dict = value.GetIfDict()) {
    for (const auto& [key, item] : *dict) {
      if (key == kSecretKey || HoldsSecret(item)) return true;
    }
  } else if (const ostrel::ListValue* list = value.GetIfList()) {
    for (const ostrel::Value& item : *list) {
      if (HoldsSecret(item)) return true;
    }
  }
  return false;
}

// Must reach the same members as HoldsSecret: a place that only this function knew of would not be
// hidden, because PrettyPrintHidingSecrets prints the value directly when HoldsSecret finds
// nothing.
void HideSecrets(ostrel::Value* value) {
  if (ostrel::DictionaryValue* dict = value->GetIfDict()) {
    for (auto [key, item] : *dict) {
      if (key == kSecretKey) {
        // Replaces the whole value, so an object or list under this key disappears with everything
        // in it.
        item = ostrel::Value(kHiddenSecretText);
      } else {
        HideSecrets(&item);
      }
    }
  } else if (ostrel::ListValue* list = value->GetIfList()) {
    for (ostrel::Value& item : *list) HideSecrets(&item);
  }
}

// Copies only a value that holds a secret, so that large DevTools messages
// are printed in place.
std::string PrettyPrintHidingSecrets(const ostrel::Value& value) {
  if (!HoldsSecret(value)) return PrettyPrintValue(value);
  std::unique_ptr<ostrel::Value> shown = value.Clone();
  HideSecrets(shown.get());
  return PrettyPrintValue(*shown);
}

}  // namespace

// Does no range check, so the level must be one of the enum's values.
const char* LogLevelToName(LogLevel level) { return kLevelNames[static_cast<int>(level)]; }

// The name must match exactly, capitals included: DEBUG is accepted, debug is not. Without a match
// the level stays unchanged.
bool LogLevelFromName(const std::string& name, LogLevel* level) {
  for (int i = 0; i < static_cast<int>(std::size(kLevelNames)); ++i) {
    if (name == kLevelNames[i]) {
      *level = static_cast<LogLevel>(i);
      return true;
    }
  }
  return false;
}

Log::~Log() = default;

void Log::AddEntry(LogLevel level, const std::string& message) { AddEntry(level, std::string(), message); }

void Log::AddEntry(LogLevel level, const std::string& source, const std::string& message) {
  AddEntryTimestamped(ostrel::Time::Now(), level, source, message);
}

SessionLog::SessionLog(const std::string& type, LogLevel min_level) : type_(type), min_level_(min_level) {}

SessionLog::~SessionLog() {
  size_t lost = 0;
  // Batches still held at this point were never fetched, so their sizes add up to the lost
  // entries.
  for (const auto& batch : batches_) lost += batch->size();
  VLOG(1) << "Log type '" << type_ << "' lost " << lost << " entries on destruction";
}

void SessionLog::AddEntryTimestamped(const ostrel::Time& timestamp, LogLevel level, const std::string& source,
                                     const std::string& message) {
  if (level < min_level_) return;
  auto entry = std::make_unique<ostrel::DictionaryValue>();
  // Stored as a double because milliseconds since the epoch do not fit into a 32-bit integer.
  entry->SetDouble("timestamp", static_cast<double>(timestamp.ToJavaTime()));
  entry->SetString("level", LogLevelToName(level));
  if (!source.empty()) entry->SetString("source", source);
  entry->SetString("message", message);
  // A batch is created only when an entry is about to go into it, so batches_ never holds an empty
  // list and no batch grows beyond kMaxEntriesPerBatch.
  if (batches_.empty() || batches_.back()->size() >= kMaxEntriesPerBatch)
    batches_.push_back(std::make_unique<ostrel::ListValue>());
  batches_.back()->Append(std::move(entry));
}

// Returns one batch per call, so a caller that wants everything must repeat the call until the
// list is empty. Only that empty answer sets emptied_; taking the last batch does not.
std::unique_ptr<ostrel::ListValue> SessionLog::GetAndClearEntries() {
  if (batches_.empty()) {
    emptied_ = true;
    return std::make_unique<ostrel::ListValue>();
  }
  std::unique_ptr<ostrel::ListValue> oldest = std::move(batches_.front());
  batches_.pop_front();
  emptied_ = false;
  return oldest;
}

bool SessionLog::Emptied() const { return emptied_; }

void SetCurrentDriverLogGetter(CurrentDriverLogGetter getter) { g_current_driver_log_getter = getter; }

bool InitLogging(uint16_t port) {
  ostrel::CommandLine* cmd_line = ostrel::CommandLine::ForCurrentProcess();
  const bool has_log_path = cmd_line->HasSwitch("log-path");
  if (has_log_path) {
    // A log file raises the detail to INFO by default. This must come before ReadDriverLevel,
    // whose switches override it.
    g_driver_level = LogLevel::kInfo;
    g_readable_timestamp = cmd_line->HasSwitch("readable-timestamp");
    if (!RedirectStderrToLogFile(cmd_line->GetSwitchValueNative("log-path"), cmd_line->HasSwitch("append-log")))
      return false;
  }
  g_shorten_for_display = !cmd_line->HasSwitch("replayable");
  // Can be installed before the level switches are read, since ShouldLogVerbose looks up
  // g_driver_level on each call.
  g_verbose_check = &ShouldLogVerbose;
  ostrel::logging::SetVerboseFilter(&ShouldLogVerbose);
  if (!ReadDriverLevel(*cmd_line)) return false;

  // A vmodule given on the command line is kept; the default only fills the gap.
  if (!cmd_line->HasSwitch("vmodule")) cmd_line->AppendSwitchASCII("vmodule", kDefaultVModule);
  ostrel::logging::SetVModule(cmd_line->GetSwitchValueASCII("vmodule"));
  // Plain INFO statements are not made; verbose ones obey their levels alone.
  ostrel::logging::SetMinLogLevel(ostrel::logging::LOGGING_WARNING);
  ostrel::logging::SetLogMessageHandler(&HandleLogMessage);

  // Comes last because these lines need the filter and the handler in place. As level 0 statements
  // they count as INFO, so --silent suppresses them for the driver log.
  if (has_log_path) {
    VLOG(0) << "Starting " << kVelmoraDriverName << " " << kVelmoraDriverVersion << " on port " << port;
    VLOG(0) << GetSecurityNotice();
  }
  return true;
}

bool IsVerboseLogOn(int verbose_level) { return g_verbose_check && g_verbose_check(verbose_level); }

std::string PrettyPrintValue(const ostrel::Value& value) {
  std::string json;
  ostrel::JsonWriter::WriteWithOptions(value, ostrel::JsonWriter::OPTIONS_PRETTY_PRINT, &json);
  // Drops the line break with which pretty-printed JSON ends, and leaves an empty result alone.
  if (!json.empty()) json.pop_back();
  return json;
}

std::string PrettyPrintValueForLog(const ostrel::Value& value) { return PrettyPrintHidingSecrets(value); }

std::string FormatValueForDisplay(const ostrel::Value& value) {
  if (!g_shorten_for_display) return PrettyPrintHidingSecrets(value);
  // Shortening first keeps the later copy small and loses no protection: a member either keeps its
  // key, and is then hidden, or is dropped altogether.
  return PrettyPrintHidingSecrets(*TruncateForDisplay(value));
}

// Always returns a new value and leaves the given one as it was, even when nothing needs
// shortening.
std::unique_ptr<ostrel::Value> TruncateForDisplay(const ostrel::Value& value) {
  switch (value.type()) {
    case ostrel::Value::Type::STRING: {
      const std::string& text = value.GetString();
      if (text.size() <= kMaxDisplayedStringBytes) break;
      // The size of the ellipsis array includes its terminating null, hence the inner minus 1: 200
      // - (4 - 1) keeps 197 bytes, and the three dots bring the result to 200.
      return std::make_unique<ostrel::Value>(
          text.substr(0, kMaxDisplayedStringBytes - (std::size(kDisplayEllipsis) - 1)) + kDisplayEllipsis);
    }
    case ostrel::Value::Type::DICTIONARY:
      return TruncateDictionary(value.GetDict());
    case ostrel::Value::Type::LIST:
      return TruncateList(value.GetList());
    default:
      break;
  }
  return value.Clone();
}

const std::string& GetSecurityNotice() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string notice = ostrel::StringPrintf(
      "Please see https://velmoradriver.dev/security-considerations for suggestions on keeping %s safe.",
      kVelmoraDriverName);
  return notice;
}
