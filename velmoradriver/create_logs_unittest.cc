/*
 * Checks CreateLogs through its three output vectors: which logs come out and at what level, how
 * many listeners there are, and their concrete types. Create wraps the call for a given set of
 * preferences and returns the outputs as a CreatedLogs, whose Describe turns the logs into strings
 * that compare and print easily.
 */
#include "velmoradriver/create_logs.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "velmoradriver/capabilities.h"
#include "velmoradriver/command_listener.h"
#include "velmoradriver/command_listener_proxy.h"
#include "velmoradriver/halvex/console_logger.h"
#include "velmoradriver/halvex/devtools_event_listener.h"
#include "velmoradriver/halvex/devtools_events_logger.h"
#include "velmoradriver/logging.h"
#include "velmoradriver/performance_logger.h"

namespace {

// Members are destroyed in reverse order, so the listeners go before the logs whose raw pointers
// they were given. Keep logs first.
struct CreatedLogs {
  std::vector<std::unique_ptr<SessionLog>> logs;
  std::vector<std::unique_ptr<DevToolsEventListener>> listeners;
  std::vector<std::unique_ptr<CommandListener>> command_listeners;

  // "type:LEVEL" of each log, in order.
  std::vector<std::string> Describe() const {
    std::vector<std::string> described;
    for (const auto& log : logs) {
      described.push_back(log->type() + ":" + LogLevelToName(log->min_level()));
    }
    return described;
  }
};

CreatedLogs Create(const std::map<std::string, LogLevel>& logging_prefs) {
  Capabilities capabilities;
  capabilities.logging_prefs = logging_prefs;
  CreatedLogs created;
  // CreateLogs itself only hands the session pointer on to PerformanceLogger, so these tests pass
  // null.
  EXPECT_TRUE(CreateLogs(capabilities, nullptr, &created.logs, &created.listeners, &created.command_listeners).IsOk());
  return created;
}

TEST(CreateLogsTest, BrowserLogIsWarningByDefaultWithAConsoleLogger) {
  CreatedLogs created = Create({});
  EXPECT_EQ(std::vector<std::string>{"browser:WARNING"}, created.Describe());
  // ASSERT stops the test before the index below could read an empty vector.
  ASSERT_EQ(1u, created.listeners.size());
  EXPECT_NE(nullptr, dynamic_cast<ConsoleLogger*>(created.listeners[0].get()));
}

TEST(CreateLogsTest, PreferencesDecideTheLogs) {
  struct Case {
    std::map<std::string, LogLevel> prefs;
    std::vector<std::string> logs;
    size_t listeners;
    size_t command_listeners;
  };
  // The map sorts its keys, so devtools precedes performance however a case is written, and
  // browser comes last because it is added after the loop. In the first case INFO and SEVERE both
  // become ALL, and each of the three logs has one listener.
  const Case kCases[] = {
      {{{"browser", LogLevel::kAll}, {"performance", LogLevel::kInfo}, {"devtools", LogLevel::kSevere}},
       {"devtools:ALL", "performance:ALL", "browser:ALL"},
       3,
       1},
      // An OFF browser log is still made, but nothing fills it.
      {{{"browser", LogLevel::kOff}, {"performance", LogLevel::kOff}, {"devtools", LogLevel::kOff}},
       {"devtools:ALL", "browser:OFF"},
       1,
       0},
      {{{"driver", LogLevel::kDebug}, {"bogus", LogLevel::kInfo}}, {"browser:WARNING"}, 1, 0},
  };
  for (const Case& c : kCases) {
    CreatedLogs created = Create(c.prefs);
    EXPECT_EQ(c.logs, created.Describe());
    EXPECT_EQ(c.listeners, created.listeners.size());
    EXPECT_EQ(c.command_listeners, created.command_listeners.size());
  }
}

TEST(CreateLogsTest, TheLoggersComeInTheOrderOfTheirLogs) {
  // No browser preference is given, so the third listener comes from the WARNING default.
  CreatedLogs created = Create({{"performance", LogLevel::kAll}, {"devtools", LogLevel::kAll}});
  ASSERT_EQ(3u, created.listeners.size());
  EXPECT_NE(nullptr, dynamic_cast<DevToolsEventsLogger*>(created.listeners[0].get()));
  EXPECT_NE(nullptr, dynamic_cast<PerformanceLogger*>(created.listeners[1].get()));
  EXPECT_NE(nullptr, dynamic_cast<ConsoleLogger*>(created.listeners[2].get()));
  ASSERT_EQ(1u, created.command_listeners.size());
  EXPECT_NE(nullptr, dynamic_cast<CommandListenerProxy*>(created.command_listeners[0].get()));
}

}  // namespace
