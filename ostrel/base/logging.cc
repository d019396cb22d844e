/*
 * Decides which log statements are made, formats each message and delivers it. A LogMessage
 * gathers text in its stream and delivers it from its destructor, at the end of the statement, to
 * the handler or else to stderr. Settings are shared by the whole process: the atomics may change
 * at any time, while the pattern list has no lock. A verbose statement takes its level from the
 * first matching pattern or the default, and then has to pass the filter.
 */
#include "ostrel/base/logging.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "ostrel/base/debug/stack_trace.h"

namespace ostrel::logging {

namespace {

struct VModulePattern {
  std::string pattern;
  int level;
  // Set by SetVModule
  bool match_path;
};

std::atomic<LogMessageHandlerFunction> g_handler{nullptr};
std::atomic<LogSeverity> g_min_level{LOGGING_INFO};
std::atomic<VerboseFilterFunction> g_verbose_filter{nullptr};
std::atomic<int> g_default_vlevel{0};
// vmodule is set at start-up, before other threads log; read afterwards.
std::vector<VModulePattern>& Patterns() {
  // Built on first use, so logging during static initialization of other files finds a constructed
  // list.
  static std::vector<VModulePattern> patterns;
  return patterns;
}

// Cuts at the first dot after the last slash: "net/socket-inl.h" gives "socket". The result points
// into |file|.
std::string_view ModuleName(std::string_view file) {
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  size_t dot = file.find('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  constexpr std::string_view kInl = "-inl";
  if (file.size() > kInl.size() && file.substr(file.size() - kInl.size()) == kInl) file.remove_suffix(kInl.size());
  return file;
}

bool Match(std::string_view s, std::string_view p) {
  // Iterative glob with backtracking to the last '*'.
  size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  // For "abab" and "*ab", the first "ab" uses up the pattern too early; the star then takes "a",
  // then "ab", and the second "ab" matches to the end.
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      // |mark| grows on every retry, so the loop ends.
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

void SetLogMessageHandler(LogMessageHandlerFunction handler) { g_handler = handler; }
LogMessageHandlerFunction GetLogMessageHandler() { return g_handler; }
void SetMinLogLevel(LogSeverity level) { g_min_level = level; }
LogSeverity GetMinLogLevel() { return g_min_level; }
void SetVerboseFilter(VerboseFilterFunction filter) { g_verbose_filter = filter; }
void SetDefaultVerboseLevel(int level) { g_default_vlevel = level; }

bool MatchVlogPattern(const std::string& string, const std::string& pattern) { return Match(string, pattern); }

void SetVModule(const std::string& vmodule) {
  std::vector<VModulePattern> parsed;
  size_t pos = 0;
  // With "a=1," the last round starts at the very end, where substr still gives an empty item,
  // which is skipped.
  while (pos <= vmodule.size()) {
    size_t comma = vmodule.find(',', pos);
    std::string item = vmodule.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // The last '=' splits the item, so a pattern may itself contain one.
    size_t eq = item.rfind('=');
    if (eq != std::string::npos && eq > 0) {
      // Text that is not a number gives level 0.
      int level = std::atoi(item.c_str() + eq + 1);
      std::string pattern = item.substr(0, eq);
      bool match_path = pattern.find_first_of("/\\") != std::string::npos;
      parsed.push_back({std::move(pattern), level, match_path});
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  Patterns() = std::move(parsed);
}

int GetVlogLevel(const char* file) {
  std::string_view path(file);
  // Order matters: with "foo=2,f*=1" module foo gets 2.
  for (const VModulePattern& p : Patterns()) {
    if (Match(p.match_path ? path : ModuleName(path), p.pattern)) return p.level;
  }
  return g_default_vlevel;
}

bool VlogIsOn(const char* file, int verbose_level) {
  if (GetVlogLevel(file) < verbose_level) return false;
  // Read once, so the null test and the call see the same pointer.
  VerboseFilterFunction filter = g_verbose_filter;
  return !filter || filter(verbose_level);
}

// FATAL stays on however high the minimum is set.
bool IsLogOn(LogSeverity severity) { return severity >= g_min_level || severity >= LOGGING_FATAL; }

const char* SeverityName(LogSeverity severity) {
  switch (severity) {
    case LOGGING_INFO:
      return "INFO";
    case LOGGING_WARNING:
      return "WARNING";
    case LOGGING_ERROR:
      return "ERROR";
    case LOGGING_FATAL:
      return "FATAL";
    default:
      return severity < 0 ? "VERBOSE" : "UNKNOWN";
  }
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {
  std::string_view base(file);
  size_t slash = base.find_last_of("/\\");
  if (slash != std::string_view::npos) base.remove_prefix(slash + 1);
  stream_ << '[' << SeverityName(severity) << ':' << base << '(' << line << ")] ";
  // For "[INFO:a.cc(7)] " this is 15, letting a handler skip the prefix.
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  // Added before delivery, so a handler receives the stack trace too.
  if (severity_ == LOGGING_FATAL) stream_ << "\n" << debug::StackTrace().ToString();
  stream_ << '\n';
  std::string text = stream_.str();
  LogMessageHandlerFunction handler = g_handler;
  if (!handler || !handler(severity_, file_, line_, message_start_, text)) {
    // One write per message keeps lines from different threads apart.
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
  }
  // Reached even when the handler took the message.
  if (severity_ == LOGGING_FATAL) {
    fflush(stderr);
    abort();
  }
}

}  // namespace ostrel::logging
