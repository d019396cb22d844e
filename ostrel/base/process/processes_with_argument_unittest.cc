#include "ostrel/base/process/processes_with_argument.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "ostrel/base/process/launch.h"

namespace ostrel {
namespace {

bool Contains(const std::vector<ProcessId>& pids, ProcessId pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(FindProcessesWithArgumentTest, MatchesWholeArgumentsOnly) {
  const std::string marker = "--marker=" + std::to_string(getpid()) + "-whole";
  // The shell execs the sleep, keeping the marker as its first argument: a
  // sleep left behind the ended shell would hold the test's output open.
  Process child = LaunchProcess({"/bin/bash", "-c", "exec -a \"$0\" sleep 30", marker}, LaunchOptions());
  ASSERT_TRUE(child.IsValid());
  // The child may still be between fork and exec for a moment.
  std::vector<ProcessId> found;
  for (int i = 0; i < 100 && !Contains(found, child.Pid()); ++i) {
    found = FindProcessesWithArgument(marker);
    if (!Contains(found, child.Pid())) usleep(10000);
  }
  EXPECT_TRUE(Contains(found, child.Pid()));
  EXPECT_FALSE(Contains(FindProcessesWithArgument(marker.substr(0, marker.size() - 1)), child.Pid()));
  EXPECT_FALSE(Contains(FindProcessesWithArgument(marker + "x"), child.Pid()));
  EXPECT_TRUE(child.Terminate(0, true));
  EXPECT_FALSE(Contains(FindProcessesWithArgument(marker), child.Pid()));
}

}  // namespace
}  // namespace ostrel
