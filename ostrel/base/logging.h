#ifndef OSTREL_BASE_LOGGING_H_
#define OSTREL_BASE_LOGGING_H_

#include <cstddef>
#include <sstream>
#include <string>

// Log statements: LOG(INFO|WARNING|ERROR|FATAL) << ..., VLOG(n) << ...,
// CHECK(cond) << ..., NOTREACHED(). A statement first goes to the installed
// message handler; when there is none, or it declines, the text goes to stderr.
// FATAL statements and failed checks end the process after logging.
namespace ostrel::logging {

using LogSeverity = int;
constexpr LogSeverity LOGGING_VERBOSE = -1;  // VLOG(n) has severity -n
constexpr LogSeverity LOGGING_INFO = 0;
constexpr LogSeverity LOGGING_WARNING = 1;
constexpr LogSeverity LOGGING_ERROR = 2;
constexpr LogSeverity LOGGING_FATAL = 3;

// severity, file, line, offset of the message after the prefix, full text.
// Returns true when it handled the message.
using LogMessageHandlerFunction = bool (*)(LogSeverity severity, const char* file, int line, size_t message_start,
                                           const std::string& str);
void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();

// Plain LOG statements below this severity are not made. Default INFO.
void SetMinLogLevel(LogSeverity level);
LogSeverity GetMinLogLevel();

// "pattern=level,..." where a pattern is a glob ('*', '?') matched against the
// source file's path when it holds a '/', else against its module name (base
// name without extension or "-inl" suffix). The first matching pattern wins.
void SetVModule(const std::string& vmodule);
// The level that a plain VLOG is enabled up to when no pattern matches.
void SetDefaultVerboseLevel(int level);
int GetVlogLevel(const char* file);

// An extra test every verbose statement must pass (null: none).
using VerboseFilterFunction = bool (*)(int verbose_level);
void SetVerboseFilter(VerboseFilterFunction filter);

bool VlogIsOn(const char* file, int verbose_level);
bool IsLogOn(LogSeverity severity);

const char* SeverityName(LogSeverity severity);

// Glob match used by vmodule; exposed for tests.
bool MatchVlogPattern(const std::string& string, const std::string& pattern);

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();
  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  size_t message_start_ = 0;
  std::ostringstream stream_;
};

// Swallows the stream when a statement is not made.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

}  // namespace ostrel::logging

#define OSTREL_LOG_STREAM(severity) ::ostrel::logging::LogMessage(__FILE__, __LINE__, (severity)).stream()
#define OSTREL_LAZY_STREAM(stream, condition) !(condition) ? (void)0 : ::ostrel::logging::LogMessageVoidify() & (stream)

#define LOG(severity)                                                          \
  OSTREL_LAZY_STREAM(OSTREL_LOG_STREAM(::ostrel::logging::LOGGING_##severity), \
                     ::ostrel::logging::IsLogOn(::ostrel::logging::LOGGING_##severity))
#define LOG_IF(severity, condition)                                            \
  OSTREL_LAZY_STREAM(OSTREL_LOG_STREAM(::ostrel::logging::LOGGING_##severity), \
                     (condition) && ::ostrel::logging::IsLogOn(::ostrel::logging::LOGGING_##severity))
#define VLOG_IS_ON(level) ::ostrel::logging::VlogIsOn(__FILE__, (level))
#define VLOG(level) OSTREL_LAZY_STREAM(OSTREL_LOG_STREAM(-(level)), VLOG_IS_ON(level))
#define CHECK(condition)                                                                \
  OSTREL_LAZY_STREAM(OSTREL_LOG_STREAM(::ostrel::logging::LOGGING_FATAL), !(condition)) \
      << "Check failed: " #condition ". "
#define CHECK_OP(a, op, b) CHECK((a)op(b))
#define CHECK_EQ(a, b) CHECK_OP(a, ==, b)
#define CHECK_NE(a, b) CHECK_OP(a, !=, b)
#define CHECK_LT(a, b) CHECK_OP(a, <, b)
#define CHECK_LE(a, b) CHECK_OP(a, <=, b)
#define CHECK_GT(a, b) CHECK_OP(a, >, b)
#define CHECK_GE(a, b) CHECK_OP(a, >=, b)
#ifdef NDEBUG
#define DCHECK(condition) OSTREL_LAZY_STREAM(OSTREL_LOG_STREAM(::ostrel::logging::LOGGING_FATAL), false)
#else
#define DCHECK(condition) CHECK(condition)
#endif
#define NOTREACHED() CHECK(false) << "NOTREACHED "

#endif  // OSTREL_BASE_LOGGING_H_
