#ifndef VELMORADRIVER_NET_TIMEOUT_H_
#define VELMORADRIVER_NET_TIMEOUT_H_

#include "ostrel/base/time.h"

// The budget of a blocking wait: a start time and an optional deadline. Nested
// waits share one budget by capping their own Timeout with the caller's.
class Timeout {
 public:
  // No deadline.
  Timeout();
  explicit Timeout(ostrel::TimeDelta duration);
  // The earlier of start + duration and the outer deadline; a null outer, or
  // one without a deadline, leaves start + duration.
  Timeout(ostrel::TimeDelta duration, const Timeout* outer);

  // Sets the deadline the first time; later calls with another duration keep
  // the first one and log an error.
  void SetDuration(ostrel::TimeDelta duration);

  bool IsExpired() const;
  // Goes negative after expiry; TimeDelta::Max() without a deadline.
  ostrel::TimeDelta GetRemainingTime() const;
  // Deadline minus start; TimeDelta::Max() without a deadline.
  ostrel::TimeDelta GetDuration() const;

 private:
  bool has_deadline() const { return !deadline_.is_null(); }

  ostrel::TimeTicks start_;
  ostrel::TimeTicks deadline_;
};

#endif  // VELMORADRIVER_NET_TIMEOUT_H_
