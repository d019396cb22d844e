#ifndef OSTREL_BASE_THREADING_IO_CONTEXT_H_
#define OSTREL_BASE_THREADING_IO_CONTEXT_H_

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace ostrel {

// The io_context driving the calling thread when that thread runs an IO
// pump; null on every other thread. Sockets made on the IO thread bind to it.
boost::asio::io_context* CurrentIoContext();

}  // namespace ostrel

#endif  // OSTREL_BASE_THREADING_IO_CONTEXT_H_
