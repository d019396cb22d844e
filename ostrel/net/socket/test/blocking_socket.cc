/*
 * Gives tests a plain blocking peer and listener to set against the asynchronous sockets. Fill
 * appends what recv returns to pending_, and the Read methods cut their result from its front, so
 * bytes beyond one result wait for the next call. A failed connect or accept yields a socket
 * holding -1, while a listener that cannot be set up stops at a CHECK.
 */
#include "ostrel/net/socket/test/blocking_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "ostrel/base/logging.h"

namespace ostrel::net {

namespace {

void SetReadTimeout(int fd) {
  // Five seconds without data make recv fail, so a test whose peer stays silent fails instead of
  // hanging.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
}

bool ToSockAddr(const IPEndPoint& endpoint, sockaddr_storage* storage, socklen_t* length) {
  *length = sizeof(*storage);
  return endpoint.ToSockAddr(reinterpret_cast<sockaddr*>(storage), length);
}

}  // namespace

BlockingSocket BlockingSocket::Connect(const IPEndPoint& address) {
  sockaddr_storage storage;
  socklen_t length;
  CHECK(ToSockAddr(address, &storage, &length));
  int fd = ::socket(address.GetFamily(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    ::close(fd);
    fd = -1;
  }
  if (fd >= 0) SetReadTimeout(fd);
  return BlockingSocket(fd);
}

BlockingSocket::BlockingSocket(int fd) : fd_(fd) {}

BlockingSocket::BlockingSocket(BlockingSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

BlockingSocket::~BlockingSocket() { Close(); }

void BlockingSocket::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void BlockingSocket::ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

bool BlockingSocket::SendAll(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
    // default end the test process.
    ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool BlockingSocket::Fill() {
  char chunk[16384];
  ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
  if (n <= 0) return false;
  pending_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::string BlockingSocket::ReadUntil(std::string_view terminator) {
  size_t at;
  while ((at = pending_.find(terminator)) == std::string::npos) {
    if (!Fill()) return std::string();
  }
  // With "ab--cd" pending and the terminator "--", at is 2, out takes 2 + 2 = 4 characters and
  // "cd" stays for the next read.
  std::string out = pending_.substr(0, at + terminator.size());
  pending_.erase(0, out.size());
  return out;
}

std::string BlockingSocket::ReadExactly(size_t size) {
  while (pending_.size() < size) {
    if (!Fill()) return std::string();
  }
  std::string out = pending_.substr(0, size);
  pending_.erase(0, size);
  return out;
}

std::string BlockingSocket::ReadHttpResponse() {
  std::string head = ReadUntil("\r\n\r\n");
  constexpr std::string_view kLength = "Content-Length: ";
  size_t at = head.find(kLength);
  if (at == std::string::npos) return head;
  // strtoul stops at the carriage return, so "Content-Length: 5" asks for exactly 5 more bytes; a
  // body cut short leaves the head alone as the result.
  return head + ReadExactly(std::strtoul(head.c_str() + at + kLength.size(), nullptr, 10));
}

std::string BlockingSocket::ReadToEnd() {
  while (Fill()) {
  }
  return std::exchange(pending_, std::string());
}

bool BlockingSocket::PeerClosed() {
  if (!pending_.empty()) return false;
  char byte;
  // Only an orderly close gives 0; a timeout or a reset gives -1 and counts as not closed.
  return ::recv(fd_, &byte, 1, 0) == 0;
}

BlockingListener::BlockingListener(const IPAddress& address) {
  sockaddr_storage storage;
  socklen_t length;
  // Port 0 lets the kernel pick a free port, which getsockname reads back below into address_.
  CHECK(ToSockAddr(IPEndPoint(address, 0), &storage, &length));
  fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  CHECK(fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) == 0 && ::listen(fd_, 8) == 0);
  length = sizeof(storage);
  CHECK(::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) == 0);
  CHECK(address_.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length));
}

BlockingListener::~BlockingListener() { ::close(fd_); }

BlockingSocket BlockingListener::Accept() {
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) SetReadTimeout(fd);
  return BlockingSocket(fd);
}

}  // namespace ostrel::net
