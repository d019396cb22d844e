#include "velmoradriver/net/timeout.h"

#include <cstdint>
#include <limits>

#include "ostrel/base/logging.h"

namespace {

// The plain distance between two points, clamped to the representable range.
// A deadline at the end of time is still a point, so the distance to it stays
// finite instead of turning into the infinite TimeDelta.
ostrel::TimeDelta Distance(ostrel::TimeTicks to, ostrel::TimeTicks from) {
  int64_t result = 0;
  if (__builtin_sub_overflow(to.since_origin().InMicroseconds(), from.since_origin().InMicroseconds(), &result))
    result = to > from ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return ostrel::TimeDelta::FromMicroseconds(result);
}

}  // namespace

Timeout::Timeout() : start_(ostrel::TimeTicks::Now()) {}

Timeout::Timeout(ostrel::TimeDelta duration) : Timeout() { SetDuration(duration); }

Timeout::Timeout(ostrel::TimeDelta duration, const Timeout* outer) : Timeout(duration) {
  if (outer && outer->has_deadline() && deadline_ >= outer->deadline_) deadline_ = outer->deadline_;
}

void Timeout::SetDuration(ostrel::TimeDelta duration) {
  if (!has_deadline()) {
    deadline_ = start_ + duration;
    return;
  }
  // Compared as deadlines, so that a repeated infinite or clamped duration
  // counts as the same one.
  if (start_ + duration != deadline_) {
    LOG(ERROR) << "Timeout::SetDuration was called with a duration different from what was already set: " << duration
               << " vs. " << GetDuration() << " (original).";
  }
}

bool Timeout::IsExpired() const { return has_deadline() && ostrel::TimeTicks::Now() >= deadline_; }

ostrel::TimeDelta Timeout::GetRemainingTime() const {
  return has_deadline() ? Distance(deadline_, ostrel::TimeTicks::Now()) : ostrel::TimeDelta::Max();
}

ostrel::TimeDelta Timeout::GetDuration() const {
  return has_deadline() ? Distance(deadline_, start_) : ostrel::TimeDelta::Max();
}
