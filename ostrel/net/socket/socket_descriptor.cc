/*
 * Wraps the socket calls that the TCP classes share, reporting failure either as -1 with errno
 * left for the caller or as a mapped net error.
 */
#include "ostrel/net/socket/socket_descriptor.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"

namespace ostrel::net {

int CreateTcpSocketDescriptor(int family) {
  return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int AcceptTcpConnection(int listen_fd) {
  int fd;
  // A signal can interrupt the call before a connection is taken, so EINTR is retried and not
  // reported.
  do {
    fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int SetTcpNoDelay(int fd) {
  int on = 1;
  if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) return MapSystemError(errno);
  return OK;
}

bool IsConnectionAlive(int fd) {
  char byte;
  ssize_t n;
  do {
    // MSG_PEEK leaves the byte for the next real read, and MSG_DONTWAIT keeps an idle connection
    // from blocking.
    n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  // Unread data counts as alive even if the peer has closed behind it; the end shows once that
  // data is read.
  if (n > 0) return true;
  if (n == 0) return false;  // the peer has closed
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

namespace {

using SockNameFunction = int (*)(int, sockaddr*, socklen_t*);

int GetEndPoint(SockNameFunction get_name, int fd, IPEndPoint* address) {
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  if (get_name(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return MapSystemError(errno);
  return address->FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length) ? OK : ERR_ADDRESS_INVALID;
}

}  // namespace

int GetLocalEndPoint(int fd, IPEndPoint* address) { return GetEndPoint(::getsockname, fd, address); }

int GetPeerEndPoint(int fd, IPEndPoint* address) { return GetEndPoint(::getpeername, fd, address); }

}  // namespace ostrel::net
