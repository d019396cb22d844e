#ifndef OSTREL_BASE_THREADING_MESSAGE_PUMP_TYPE_H_
#define OSTREL_BASE_THREADING_MESSAGE_PUMP_TYPE_H_

namespace ostrel {

// What drives a thread's tasks: a plain task queue, or an asio io_context on
// which sockets and timers can also wait.
enum class MessagePumpType { DEFAULT, IO };

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_MESSAGE_PUMP_TYPE_H_
