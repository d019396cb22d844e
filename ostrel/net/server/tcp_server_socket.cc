/*
 * Opens a listening socket from an address literal and a port, building it in a local descriptor
 * that replaces fd_ only once every step has succeeded. GetLocalAddress asks the kernel for the
 * end point fd_ is bound to. The descriptor leaves the object through ReleaseDescriptor or is
 * closed by the destructor.
 */
#include "ostrel/net/server/tcp_server_socket.h"

#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/socket_descriptor.h"

namespace ostrel::net {

namespace {

int SetFlag(int fd, int level, int option) {
  int on = 1;
  return ::setsockopt(fd, level, option, &on, sizeof(on)) == 0 ? OK : MapSystemError(errno);
}

}  // namespace

TCPServerSocket::TCPServerSocket() = default;

TCPServerSocket::~TCPServerSocket() {
  if (fd_ >= 0) ::close(fd_);
}

int TCPServerSocket::ListenWithAddressAndPort(const std::string& address, uint16_t port, int backlog) {
  std::optional<IPAddress> ip = IPAddress::FromIPLiteral(address);
  if (!ip) return ERR_ADDRESS_INVALID;
  IPEndPoint endpoint(*ip, port);
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  if (!endpoint.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;

  int fd = CreateTcpSocketDescriptor(endpoint.GetFamily());
  if (fd < 0) return MapSystemError(errno);
  int rv = SetFlag(fd, SOL_SOCKET, SO_REUSEADDR);
  if (rv == OK && ip->IsIPv6()) rv = SetFlag(fd, IPPROTO_IPV6, IPV6_V6ONLY);
  if (rv == OK && ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) rv = MapSystemError(errno);
  if (rv == OK && ::listen(fd, backlog) != 0) rv = MapSystemError(errno);
  // The first failing step sets rv and the later ones are skipped; errno is already mapped by now,
  // so close cannot overwrite it.
  if (rv != OK) {
    ::close(fd);
    return rv;
  }
  // A failed call returns before this, so an earlier listener stays open.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return OK;
}

int TCPServerSocket::GetLocalAddress(IPEndPoint* address) const {
  if (fd_ < 0) return ERR_SOCKET_NOT_CONNECTED;
  return GetLocalEndPoint(fd_, address);
}

int TCPServerSocket::ReleaseDescriptor() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

}  // namespace ostrel::net
