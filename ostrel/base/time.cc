/*
 * Reads the system clocks behind TimeTicks and Time as microsecond counts, and prints a TimeDelta
 * in seconds.
 */
#include "ostrel/base/time.h"

#include <time.h>

#include <ostream>

namespace ostrel {

namespace {
int64_t ClockMicros(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  // Spare nanoseconds are cut off: 2 s and 1999 ns give 2000001.
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
}  // namespace

TimeTicks TimeTicks::Now() { return TimeTicks(ClockMicros(CLOCK_MONOTONIC)); }

Time Time::Now() { return Time(ClockMicros(CLOCK_REALTIME)); }

std::ostream& operator<<(std::ostream& os, TimeDelta delta) { return os << delta.InSecondsF() << " s"; }

}  // namespace ostrel
