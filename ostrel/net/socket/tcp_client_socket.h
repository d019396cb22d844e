#ifndef OSTREL_NET_SOCKET_TCP_CLIENT_SOCKET_H_
#define OSTREL_NET_SOCKET_TCP_CLIENT_SOCKET_H_

#include <memory>

#include "ostrel/net/base/address_list.h"
#include "ostrel/net/socket/completion_once_callback.h"
#include "ostrel/net/socket/io_buffer.h"

namespace ostrel::net {

// An asynchronous TCP connection, made, used and destroyed on an IO thread;
// its callbacks run there. Each call returns ERR_IO_PENDING and later runs
// its callback, or returns its result at once without running it. At most one
// connect, one read and one write are in flight. Disconnect and destruction
// drop the callbacks of operations in flight, so a callback may destroy the
// socket. The descriptor is close-on-exec and has TCP_NODELAY set.
class TCPClientSocket {
 public:
  // Connect tries `addresses` in order.
  explicit TCPClientSocket(AddressList addresses);
  TCPClientSocket(const TCPClientSocket&) = delete;
  TCPClientSocket& operator=(const TCPClientSocket&) = delete;
  ~TCPClientSocket();

  // Completes with OK on the first address that accepts, or with the error of
  // the last attempt.
  int Connect(CompletionOnceCallback callback);
  // Completes with the number of bytes read (at most `buf_len`), 0 when the
  // peer has closed, or a net error.
  int Read(std::shared_ptr<IOBuffer> buf, int buf_len, CompletionOnceCallback callback);
  // Completes with the number of bytes written, which may be fewer than
  // `buf_len`: callers write the rest.
  int Write(std::shared_ptr<IOBuffer> buf, int buf_len, CompletionOnceCallback callback);

  // Connected, and the peer has neither closed nor failed the connection.
  bool IsConnected() const;
  void Disconnect();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_TCP_CLIENT_SOCKET_H_
