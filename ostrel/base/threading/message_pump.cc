/*
 * Keeps one pump pointer per thread, which a scoped binding sets together with the thread's
 * default runner and puts back when it ends, so bindings must end in reverse order.
 */
#include "ostrel/base/threading/message_pump.h"

namespace ostrel {

namespace {
thread_local internal::MessagePump* g_current_pump = nullptr;
}  // namespace

boost::asio::io_context* CurrentIoContext() { return g_current_pump ? g_current_pump->io_context() : nullptr; }

namespace internal {

MessagePump* MessagePump::GetCurrent() { return g_current_pump; }

ScopedPumpBinding::ScopedPumpBinding(MessagePump* pump)
    : previous_(g_current_pump), current_default_(pump->task_runner()) {
  g_current_pump = pump;
}

ScopedPumpBinding::~ScopedPumpBinding() { g_current_pump = previous_; }

}  // namespace internal
}  // namespace ostrel
