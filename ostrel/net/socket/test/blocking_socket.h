#ifndef OSTREL_NET_SOCKET_TEST_BLOCKING_SOCKET_H_
#define OSTREL_NET_SOCKET_TEST_BLOCKING_SOCKET_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "ostrel/net/base/ip_endpoint.h"

namespace ostrel::net {

// A plain blocking TCP socket for tests that want to see the bytes on the
// wire. Reads give up after a few seconds so that a failing test ends.
class BlockingSocket {
 public:
  // Invalid when the connection cannot be made.
  static BlockingSocket Connect(const IPEndPoint& address);

  explicit BlockingSocket(int fd);
  BlockingSocket(BlockingSocket&& other) noexcept;
  BlockingSocket& operator=(BlockingSocket&&) = delete;
  ~BlockingSocket();

  bool valid() const { return fd_ >= 0; }
  void Close();
  bool SendAll(std::string_view data);
  // Half-closes: the peer reads the end of the stream, replies still arrive.
  void ShutdownWrite();
  // Everything up to and including `terminator`; empty when the stream ends
  // or the wait runs out first.
  std::string ReadUntil(std::string_view terminator);
  std::string ReadExactly(size_t size);
  // One HTTP response: its header block and the body its Content-Length
  // announces.
  std::string ReadHttpResponse();
  // Everything until the peer closes.
  std::string ReadToEnd();
  // True when the peer closes without sending anything more.
  bool PeerClosed();

 private:
  // Appends what one read gives; false at the end of the stream or on error.
  bool Fill();

  int fd_;
  std::string pending_;
};

// A blocking listening socket on a free loopback port.
class BlockingListener {
 public:
  explicit BlockingListener(const IPAddress& address);
  ~BlockingListener();

  const IPEndPoint& address() const { return address_; }
  BlockingSocket Accept();

 private:
  int fd_;
  IPEndPoint address_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_TEST_BLOCKING_SOCKET_H_
