/*
 * Keeps a stack of deadlines for each thread, linked through the scopes' outer_ pointers, and
 * picks the one that bounds a wait.
 */
#include "velmoradriver/net/command_timeout.h"

#include "ostrel/base/time.h"
#include "velmoradriver/net/timeout.h"

namespace {

thread_local ScopedCommandTimeout* g_innermost = nullptr;

bool HasDeadline(const Timeout& timeout) { return timeout.GetRemainingTime() != ostrel::TimeDelta::Max(); }

}  // namespace

ScopedCommandTimeout::ScopedCommandTimeout(const Timeout* timeout) : timeout_(timeout), outer_(g_innermost) {
  g_innermost = this;
}

// Scopes have to end in reverse order of creation, on the thread that made them, or g_innermost
// could point at a dead scope.
ScopedCommandTimeout::~ScopedCommandTimeout() { g_innermost = outer_; }

const Timeout* ScopedCommandTimeout::Current() {
  for (const ScopedCommandTimeout* scope = g_innermost; scope; scope = scope->outer_) {
    if (HasDeadline(*scope->timeout_)) return scope->timeout_;
  }
  return nullptr;
}

const Timeout* BoundByCommand(const Timeout* timeout) {
  const Timeout* command = ScopedCommandTimeout::Current();
  if (!timeout) return command;
  if (!command) return timeout;
  // On a tie the wait's own Timeout is returned.
  return command->GetRemainingTime() < timeout->GetRemainingTime() ? command : timeout;
}
