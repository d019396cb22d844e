#ifndef VELMORADRIVER_NET_COMMAND_TIMEOUT_H_
#define VELMORADRIVER_NET_COMMAND_TIMEOUT_H_

class Timeout;

// Makes `timeout` the deadline of the command that the calling thread runs,
// for as long as the object lives. Every DevTools wait made on the thread
// meanwhile ends by it, whatever budget the wait's own caller gave, so that no
// call deep inside a command can outlast the command. Scopes nest: the
// innermost one whose Timeout has a deadline holds (a handler may give its
// Timeout a deadline only once it runs).
class ScopedCommandTimeout {
 public:
  explicit ScopedCommandTimeout(const Timeout* timeout);
  ScopedCommandTimeout(const ScopedCommandTimeout&) = delete;
  ScopedCommandTimeout& operator=(const ScopedCommandTimeout&) = delete;
  ~ScopedCommandTimeout();

  // The running command's deadline; null when the thread runs no command or
  // none with a deadline.
  static const Timeout* Current();

 private:
  const Timeout* timeout_;
  ScopedCommandTimeout* outer_;
};

// What a wait given `timeout` (null: none of its own) may take: the one of it
// and the running command's deadline that ends first; null when there is
// neither.
const Timeout* BoundByCommand(const Timeout* timeout);

#endif  // VELMORADRIVER_NET_COMMAND_TIMEOUT_H_
