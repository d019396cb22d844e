#ifndef OSTREL_NET_SOCKET_SOCKET_DESCRIPTOR_H_
#define OSTREL_NET_SOCKET_SOCKET_DESCRIPTOR_H_

namespace ostrel::net {

class IPEndPoint;

// Descriptors are made close-on-exec atomically, so that a child process
// launched by another thread at the same moment never inherits one.

// A new non-blocking TCP socket of `family` (AF_INET or AF_INET6), or -1
// with errno set.
int CreateTcpSocketDescriptor(int family);

// The next pending connection of a listening socket, non-blocking, or -1
// with errno set (EAGAIN when none is pending).
int AcceptTcpConnection(int listen_fd);

// Turns off Nagle's algorithm: without it a reply written while the peer
// delays its ACK waits about 40 ms. Returns OK or a net error.
int SetTcpNoDelay(int fd);

// True while the connection on `fd` has neither ended nor failed; data not
// yet read stays in place.
bool IsConnectionAlive(int fd);

// The local and the remote end point of a socket; OK or a net error.
int GetLocalEndPoint(int fd, IPEndPoint* address);
int GetPeerEndPoint(int fd, IPEndPoint* address);

}  // namespace ostrel::net

#endif  // OSTREL_NET_SOCKET_SOCKET_DESCRIPTOR_H_
