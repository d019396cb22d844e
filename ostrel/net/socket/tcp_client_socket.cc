/*
 * Drives a non-blocking TCP connection through an asio io_context, with its state in a shared Impl
 * that handlers hold only weakly. Connect walks the address list through ConnectNext and
 * StartConnect; when an attempt has to wait, OnConnectReady picks up its outcome and either
 * finishes or goes on to the next address. Read and Write need `connected` and each park a
 * callback in its own slot, which the handler from TransferHandler runs. Close advances the
 * generation, so handlers started before it find a mismatch and do nothing.
 */
#include "ostrel/net/socket/tcp_client_socket.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/threading/io_context.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/asio_errors.h"
#include "ostrel/net/socket/socket_descriptor.h"

namespace ostrel::net {

namespace {

using boost::asio::ip::tcp;
using boost::system::error_code;

// The byte count, 0 at the end of the stream, or the net error.
int TransferResult(const error_code& error, size_t bytes) {
  // eof has to be caught before MapAsioError, which would turn it into ERR_CONNECTION_CLOSED.
  if (error == boost::asio::error::eof) return 0;
  if (error) return MapAsioError(error);
  return static_cast<int>(bytes);
}

}  // namespace

struct TCPClientSocket::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(AddressList list) : socket(*CurrentIoContext()), addresses(std::move(list)) {}

  // Starts the attempts from the next untried address on; returns
  // ERR_IO_PENDING, or the outcome when no attempt is left waiting.
  int ConnectNext();
  // OK, ERR_IO_PENDING, or this address's error.
  int StartConnect(const IPEndPoint& address);
  void OnConnectReady(unsigned generation_at_start, const error_code& error);

  // A handler for an operation started now, which reports to `slot` unless
  // the socket has been disconnected or destroyed since.
  auto TransferHandler(CompletionOnceCallback Impl::*slot, std::shared_ptr<IOBuffer> buf);

  void Close();

  tcp::socket socket;
  AddressList addresses;
  size_t next_address = 0;
  // Returned as it stands when the address list is empty, since no attempt then replaces it.
  int last_error = ERR_NAME_NOT_RESOLVED;
  bool connected = false;
  // Advanced on every close so that late completions of older operations
  // are recognised and dropped.
  unsigned generation = 0;
  CompletionOnceCallback connect_callback;
  CompletionOnceCallback read_callback;
  CompletionOnceCallback write_callback;
};

int TCPClientSocket::Impl::ConnectNext() {
  while (next_address < addresses.size()) {
    // The index moves on before the attempt, so when OnConnectReady calls ConnectNext again it
    // starts with the following address.
    int rv = StartConnect(addresses[next_address++]);
    if (rv == ERR_IO_PENDING) return rv;
    if (rv == OK) {
      connected = true;
      return OK;
    }
    last_error = rv;
  }
  return last_error;
}

int TCPClientSocket::Impl::StartConnect(const IPEndPoint& address) {
  Close();
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  if (!address.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;
  int fd = CreateTcpSocketDescriptor(address.GetFamily());
  if (fd < 0) return MapSystemError(errno);
  error_code error;
  socket.assign(address.GetFamily() == AF_INET6 ? tcp::v6() : tcp::v4(), fd, error);
  // A failed assign leaves fd with this function; after a successful one the socket owns it, and
  // the returns below leave it to the next Close.
  if (error) {
    ::close(fd);
    return MapAsioError(error);
  }
  if (int rv = SetTcpNoDelay(fd); rv != OK) return rv;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) return OK;
  if (errno != EINPROGRESS) return MapSystemError(errno);
  // The wait holds only a weak reference, so it does not keep Impl alive after its owner is gone.
  // A socket becomes writable when connecting ends, whether it succeeded or failed.
  socket.async_wait(tcp::socket::wait_write, [weak = weak_from_this(), started = generation](const error_code& error) {
    if (auto self = weak.lock()) self->OnConnectReady(started, error);
  });
  return ERR_IO_PENDING;
}

void TCPClientSocket::Impl::OnConnectReady(unsigned generation_at_start, const error_code& error) {
  // If the wait began at generation 1 and Disconnect made it 2, the connect callback has been
  // reset and must not be run.
  if (generation_at_start != generation) return;
  int rv = MapAsioError(error);
  if (rv == OK) {
    int socket_error = 0;
    socklen_t length = sizeof(socket_error);
    // Writability does not tell success from failure; SO_ERROR holds the outcome of the connect.
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_ERROR, &socket_error, &length) != 0) socket_error = errno;
    rv = socket_error == 0 ? OK : MapSystemError(socket_error);
  }
  if (rv == OK) {
    connected = true;
  } else {
    last_error = rv;
    rv = ConnectNext();
    if (rv == ERR_IO_PENDING) return;
  }
  // The callback may destroy the TCPClientSocket; the handler's `self` keeps Impl alive until this
  // returns.
  std::move(connect_callback).Run(rv);
}

auto TCPClientSocket::Impl::TransferHandler(CompletionOnceCallback Impl::*slot, std::shared_ptr<IOBuffer> buf) {
  // buf travels in the handler so that the bytes outlive the operation, even after the caller
  // drops its reference.
  return [weak = weak_from_this(), started = generation, slot, buf = std::move(buf)](const error_code& error,
                                                                                     size_t bytes) {
    auto self = weak.lock();
    if (!self || started != self->generation) return;
    std::move(self.get()->*slot).Run(TransferResult(error, bytes));
  };
}

void TCPClientSocket::Impl::Close() {
  ++generation;
  connected = false;
  error_code ignored;
  socket.close(ignored);
}

TCPClientSocket::TCPClientSocket(AddressList addresses) : impl_(std::make_shared<Impl>(std::move(addresses))) {}

TCPClientSocket::~TCPClientSocket() { Disconnect(); }

int TCPClientSocket::Connect(CompletionOnceCallback callback) {
  if (impl_->connected) return OK;
  CHECK(!impl_->connect_callback);
  impl_->next_address = 0;
  int rv = impl_->ConnectNext();
  if (rv == ERR_IO_PENDING) impl_->connect_callback = std::move(callback);
  return rv;
}

int TCPClientSocket::Read(std::shared_ptr<IOBuffer> buf, int buf_len, CompletionOnceCallback callback) {
  if (!impl_->connected) return ERR_SOCKET_NOT_CONNECTED;
  CHECK(buf_len > 0 && static_cast<size_t>(buf_len) <= buf->size() && !impl_->read_callback);
  impl_->read_callback = std::move(callback);
  // Taken before the call because the order of argument evaluation is unspecified and buf may be
  // moved from first.
  char* data = buf->data();
  impl_->socket.async_read_some(boost::asio::buffer(data, buf_len),
                                impl_->TransferHandler(&Impl::read_callback, std::move(buf)));
  return ERR_IO_PENDING;
}

int TCPClientSocket::Write(std::shared_ptr<IOBuffer> buf, int buf_len, CompletionOnceCallback callback) {
  if (!impl_->connected) return ERR_SOCKET_NOT_CONNECTED;
  CHECK(buf_len > 0 && static_cast<size_t>(buf_len) <= buf->size() && !impl_->write_callback);
  impl_->write_callback = std::move(callback);
  const char* data = buf->data();
  impl_->socket.async_write_some(boost::asio::buffer(data, buf_len),
                                 impl_->TransferHandler(&Impl::write_callback, std::move(buf)));
  return ERR_IO_PENDING;
}

bool TCPClientSocket::IsConnected() const {
  return impl_->connected && IsConnectionAlive(impl_->socket.native_handle());
}

void TCPClientSocket::Disconnect() {
  // Close comes first: it advances the generation, so the handlers of aborted operations do not
  // reach the callback slots emptied below.
  impl_->Close();
  impl_->connect_callback.Reset();
  impl_->read_callback.Reset();
  impl_->write_callback.Reset();
}

}  // namespace ostrel::net
