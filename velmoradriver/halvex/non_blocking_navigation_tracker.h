/*
 * Implements PageLoadStrategy with no state at all: the constructor takes no client, so the object
 * registers for no events, and its overrides accept timeouts and frame ids only because the shared
 * interface passes them.
 */
#ifndef VELMORADRIVER_HALVEX_NON_BLOCKING_NAVIGATION_TRACKER_H_
#define VELMORADRIVER_HALVEX_NON_BLOCKING_NAVIGATION_TRACKER_H_

#include <string>

#include "velmoradriver/halvex/page_load_strategy.h"

// The strategy "none": nothing is ever waited for.
class NonBlockingNavigationTracker : public PageLoadStrategy {
 public:
  NonBlockingNavigationTracker();
  ~NonBlockingNavigationTracker() override;

  // PageLoadStrategy:
  Status IsPendingNavigation(const Timeout* timeout, bool* is_pending) override;
  void SetTimedOut(bool timed_out) override;
  void SetFrame(const std::string& new_frame_id) override;
  bool IsNonBlocking() const override;
};

#endif  // VELMORADRIVER_HALVEX_NON_BLOCKING_NAVIGATION_TRACKER_H_
