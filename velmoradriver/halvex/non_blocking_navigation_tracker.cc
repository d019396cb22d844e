/*
 * Reports success and "not pending" to every query, without looking at the timeout, sending a
 * command or keeping state, so time-outs and frame changes have nothing here to update.
 */
#include "velmoradriver/halvex/non_blocking_navigation_tracker.h"

NonBlockingNavigationTracker::NonBlockingNavigationTracker() = default;

NonBlockingNavigationTracker::~NonBlockingNavigationTracker() = default;

Status NonBlockingNavigationTracker::IsPendingNavigation(const Timeout* /*timeout*/, bool* is_pending) {
  *is_pending = false;
  return Status(kOk);
}

void NonBlockingNavigationTracker::SetTimedOut(bool /*timed_out*/) {}

void NonBlockingNavigationTracker::SetFrame(const std::string& /*new_frame_id*/) {}

bool NonBlockingNavigationTracker::IsNonBlocking() const { return true; }
