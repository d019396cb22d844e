/*
 * Swaps the process's log message handler for one that stores matching messages. The handler is a
 * static function with no object to work on, so the mutex, the list and the wanted severity are
 * statics shared by all instances; a second capture would clear the first one's messages. The
 * constructor resets that state before installing the handler, and the destructor puts the
 * previous handler back.
 */
#ifndef TESTS_SUPPORT_SCOPED_LOG_CAPTURE_H_
#define TESTS_SUPPORT_SCOPED_LOG_CAPTURE_H_

#include <mutex>
#include <string>
#include <vector>

#include "ostrel/base/logging.h"

// Collects the messages of one severity logged while it lives, from any
// thread, without their final line feeds; LOGGING_VERBOSE takes every VLOG
// level. Nothing is printed meanwhile. One at a time.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(ostrel::logging::LogSeverity severity)
      : previous_(ostrel::logging::GetLogMessageHandler()) {
    std::lock_guard<std::mutex> hold(lock());
    // The parameter hides the function of the same name, hence "this->".
    this->severity() = severity;
    messages().clear();
    ostrel::logging::SetLogMessageHandler(&Handle);
  }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  ~ScopedLogCapture() { ostrel::logging::SetLogMessageHandler(previous_); }

  // Returns a copy made under the lock, so other threads may go on logging while the caller reads
  // it.
  std::vector<std::string> captured() const {
    std::lock_guard<std::mutex> hold(lock());
    return messages();
  }

 private:
  static std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& messages() {
    static std::vector<std::string> list;
    return list;
  }
  static ostrel::logging::LogSeverity& severity() {
    static ostrel::logging::LogSeverity value;
    return value;
  }
  static bool Handle(ostrel::logging::LogSeverity severity, const char*, int, size_t start, const std::string& text) {
    std::lock_guard<std::mutex> hold(lock());
    const ostrel::logging::LogSeverity wanted = ScopedLogCapture::severity();
    // Verbose levels are negative, so with LOGGING_VERBOSE wanted a severity of -2 is taken too;
    // other severities must match exactly.
    if (severity == wanted || (wanted == ostrel::logging::LOGGING_VERBOSE && severity < 0)) {
      std::string message = text.substr(start);
      while (!message.empty() && message.back() == '\n') message.pop_back();
      messages().push_back(message);
    }
    // Reports every message as handled, including those not stored, which keeps them from being
    // printed.
    return true;
  }

  ostrel::logging::LogMessageHandlerFunction previous_;
};

#endif  // TESTS_SUPPORT_SCOPED_LOG_CAPTURE_H_
