#ifndef OSTREL_BASE_THREADING_WAIT_DURATION_H_
#define OSTREL_BASE_THREADING_WAIT_DURATION_H_

#include <algorithm>
#include <chrono>

#include "ostrel/base/time.h"

namespace ostrel::internal {

// `delta` as a wait length for the standard library's timed waits: negative
// becomes zero, and very long (or infinite) waits are cut to a year, since
// the library adds the length to the clock in nanoseconds and would
// overflow. Callers that must wait longer wait again.
inline std::chrono::microseconds ToWaitDuration(TimeDelta delta) {
  constexpr TimeDelta kLongest = TimeDelta::FromSeconds(365LL * 24 * 3600);
  if (delta.is_negative()) return std::chrono::microseconds(0);
  return std::chrono::microseconds(std::min(delta, kLongest).InMicroseconds());
}

}  // namespace ostrel::internal

#endif  // OSTREL_BASE_THREADING_WAIT_DURATION_H_
