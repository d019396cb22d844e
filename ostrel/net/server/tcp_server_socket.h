#ifndef OSTREL_NET_SERVER_TCP_SERVER_SOCKET_H_
#define OSTREL_NET_SERVER_TCP_SERVER_SOCKET_H_

#include <cstdint>
#include <string>

namespace ostrel::net {

class HttpServer;
class IPEndPoint;

// A listening TCP socket, handed to an HttpServer that accepts from it.
// IPv6 sockets serve IPv6 only (IPv4 has its own listener), and the port of
// an earlier run still in TIME_WAIT can be bound again.
class TCPServerSocket {
 public:
  TCPServerSocket();
  TCPServerSocket(const TCPServerSocket&) = delete;
  TCPServerSocket& operator=(const TCPServerSocket&) = delete;
  ~TCPServerSocket();

  // `address` is an IPv4 or IPv6 literal (IPv6 without brackets). Returns OK
  // or a net error: ERR_ADDRESS_INVALID for a bad literal, ERR_ADDRESS_IN_USE
  // when the port is taken.
  int ListenWithAddressAndPort(const std::string& address, uint16_t port, int backlog);
  int GetLocalAddress(IPEndPoint* address) const;

 private:
  friend class HttpServer;
  // Gives up the listening descriptor to the caller; -1 when not listening.
  int ReleaseDescriptor();

  int fd_ = -1;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_SERVER_TCP_SERVER_SOCKET_H_
