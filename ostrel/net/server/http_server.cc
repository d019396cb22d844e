#include "ostrel/net/server/http_server.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/base/threading/io_context.h"
#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/http_request_reader.h"
#include "ostrel/net/socket/socket_descriptor.h"

namespace ostrel::net {

namespace {

namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;
using boost::system::error_code;
using UpgradeRequest = http::request<http::empty_body>;

constexpr size_t kDefaultReceiveBufferSize = 1024 * 1024;
constexpr size_t kDefaultSendBufferSize = 100 * 1024 * 1024;
// What the linger drops is read in pieces of this size.
constexpr size_t kDrainReadSize = 64 * 1024;
// Without a free descriptor, accepting pauses this long unless one of this
// server's connections closes first.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);
// After refusing a request the server still reads (and drops) what the peer
// sends for up to this long: closing with unread bytes resets the
// connection, and the reset can destroy the refusal before the peer reads it.
constexpr auto kLingerTime = std::chrono::seconds(1);

tcp ProtocolOf(const IPEndPoint& endpoint) { return endpoint.GetFamily() == AF_INET6 ? tcp::v6() : tcp::v4(); }

bool AsksToClose(const HttpServerResponseInfo& response) {
  for (const auto& [name, value] : response.headers()) {
    if (EqualsCaseInsensitiveASCII(name, "connection") && HeaderValueHasToken(value, "close")) return true;
  }
  return false;
}

bool IsOutOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

bool IsWebSocketUpgrade(const HttpServerRequestInfo& info) {
  return EqualsCaseInsensitiveASCII(info.method, "GET") && info.HasHeaderValue("connection", "upgrade") &&
         info.HasHeaderValue("upgrade", "websocket");
}

// The handshake library takes the upgrade as its own request type.
std::optional<UpgradeRequest> MakeUpgradeRequest(const HttpServerRequestInfo& info) {
  try {
    UpgradeRequest request;
    request.method(http::verb::get);
    request.target(info.path);
    request.version(11);
    for (const auto& [name, value] : info.headers) request.set(name, value);
    // The handshake library speaks version 13 only; version 8 frames alike.
    request.set(http::field::sec_websocket_version, "13");
    return request;
  } catch (const std::exception& error) {
    LOG(ERROR) << "Refusing a WebSocket upgrade: " << error.what();
    return std::nullopt;
  }
}

}  // namespace

struct HttpServer::Impl {
  Impl(int listen_fd, Delegate* delegate);
  ~Impl();

  void WaitForConnections();
  void OnAcceptable(const error_code& error);
  // Waits for a descriptor to come free: a closing connection of ours or a
  // short delay.
  void PauseAccepting();
  void ResumeAccepting();
  Connection* Find(int connection_id);
  // Forgets the connection, closes it and tells the delegate.
  void CloseConnection(int connection_id);

  boost::asio::io_context& io_context;
  tcp::acceptor acceptor;
  boost::asio::steady_timer accept_retry_timer;
  bool accept_paused = false;
  Delegate* const delegate;
  std::map<int, std::shared_ptr<Connection>> connections;
  int next_connection_id = 1;
  WeakPtrFactory<Impl> weak_factory{this};
};

// One client connection. Its asynchronous steps hold it alive; once closed
// (closed_ set) they end without touching the server. One request is in
// flight at a time: the next is read only once the answer to the current one
// has been written. Answers thus leave in request order, and a client that
// sends ahead without reading is not read either. Every complete request that
// was read is answered before the server closes the connection.
class HttpServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl* server, int id, tcp::socket socket, const IPEndPoint& peer)
      : server_(server), id_(id), reader_(peer), stream_(std::move(socket)), linger_timer_(stream_.get_executor()) {}

  void ReadRequest();
  void SendResponse(HttpServerResponseInfo response);
  void SendOverWebSocket(const std::string& data);
  // Answers the pending upgrade with a handshake.
  void StartAccept();
  bool upgrade_pending() const { return mode_ == Mode::kUpgradePending; }
  void set_receive_cap(size_t size) {
    receive_cap_ = size;
    reader_.set_head_limit(size);
    stream_.read_message_max(size);
  }
  void set_send_cap(size_t size) { send_cap_ = size; }
  // Closes the socket without telling anyone; pending steps end quietly.
  void Detach();

 private:
  enum class Mode { kHttp, kUpgradePending, kAccepting, kWebSocket };
  struct PendingWrite {
    std::string bytes;
    bool close_after;
  };

  tcp::socket& socket() { return stream_.next_layer(); }
  // Acts on what the reader makes of the buffered bytes; reads more when it
  // needs more.
  void ReadOn();
  void ReadMore();
  void DeliverRequest();
  // While an answer is pending, notices a peer that half-closed after its
  // last request, so that the answer says the connection ends. Bytes that
  // came meanwhile are left for after the answer.
  void WatchForHalfClose();
  // Stops reading when the peer has half-closed and sent nothing more.
  void NoticeHalfClose();
  // Reads the next request once the last answer is out, unless the
  // connection is done with HTTP requests.
  void ReadOnIfIdle();
  // Reads no more. `refusal` (if any) answers the request that could not be
  // read, after the answer to the one handed on; then the connection closes.
  void StopReading(std::optional<std::string> refusal);
  void CloseOnceAnswered();
  // Ends sending, drops what still arrives, and closes when the peer does or
  // the linger time is over.
  void Linger();
  void DrainUntilClosed();
  // Queues `bytes` for sending as they are (HTTP) or as one text message
  // (WebSocket); the connection closes once they are out if `close_after`.
  void Queue(std::string bytes, bool close_after);
  void DoAccept();
  void OnAccepted(const error_code& error);
  void ReadMessage();
  void OnMessageRead(const error_code& error);
  void WriteNext();
  void OnWriteDone(const error_code& error);
  void CloseSelf() {
    if (server_) server_->CloseConnection(id_);
  }

  Impl* server_;
  const int id_;
  HttpRequestReader reader_;
  websocket::stream<tcp::socket> stream_;
  Mode mode_ = Mode::kHttp;
  bool closed_ = false;
  // Set on the IO thread, read by whoever holds one of its requests.
  const std::shared_ptr<std::atomic<bool>> peer_closed_ = std::make_shared<std::atomic<bool>>(false);
  size_t receive_cap_ = kDefaultReceiveBufferSize;
  size_t send_cap_ = kDefaultSendBufferSize;
  // Between asking the reader for a request and handing one on.
  bool reading_ = false;
  // A request was handed to the delegate and its answer has not come.
  bool answer_pending_ = false;
  bool reading_stopped_ = false;
  std::optional<std::string> refusal_;
  bool linger_after_refusal_ = false;
  boost::asio::steady_timer linger_timer_;
  boost::beast::flat_buffer drain_buffer_;
  std::optional<UpgradeRequest> upgrade_request_;
  boost::beast::flat_buffer message_buffer_;
  std::deque<PendingWrite> writes_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;
};

void HttpServer::Connection::ReadRequest() {
  reading_ = true;
  ReadOn();
}

void HttpServer::Connection::ReadOn() {
  for (;;) {
    switch (reader_.Advance()) {
      case HttpRequestReader::Step::kNeedBytes:
        ReadMore();
        return;
      case HttpRequestReader::Step::kHead: {
        // Judged before the body is read, so a refused peer's body costs
        // nothing; unread, it leaves the connection to close after the
        // answer.
        std::optional<HttpServerResponseInfo> refusal = server_->delegate->OnRequestHead(id_, reader_.head());
        if (closed_) return;
        if (refusal) {
          if (!AsksToClose(*refusal)) refusal->AddHeader("Connection", "close");
          StopReading(refusal->Serialize());
          return;
        }
        break;
      }
      case HttpRequestReader::Step::kRequest:
        DeliverRequest();
        return;
      case HttpRequestReader::Step::kRefusal:
        StopReading(reader_.TakeRefusal());
        return;
    }
  }
}

void HttpServer::Connection::ReadMore() {
  const std::span<char> buffer = reader_.ReadBuffer();
  socket().async_read_some(boost::asio::buffer(buffer.data(), buffer.size()),
                           [self = shared_from_this()](const error_code& error, size_t bytes) {
                             if (self->closed_) return;
                             if (error) {
                               // A client may half-close after its last request; it is still
                               // answered.
                               *self->peer_closed_ = true;
                               self->StopReading(std::nullopt);
                               return;
                             }
                             self->reader_.Commit(bytes);
                             self->ReadOn();
                           });
}

void HttpServer::Connection::DeliverRequest() {
  reading_ = false;
  bool keep_alive;
  HttpServerRequestInfo info = reader_.TakeRequest(&keep_alive);
  if (IsWebSocketUpgrade(info)) {
    upgrade_request_ = MakeUpgradeRequest(info);
    if (!upgrade_request_) {
      StopReading(ClosingResponse(400, "malformed WebSocket upgrade"));
      return;
    }
    mode_ = Mode::kUpgradePending;
    server_->delegate->OnWebSocketRequest(id_, std::move(info));
    return;
  }
  answer_pending_ = true;
  info.peer_closed = peer_closed_;
  // HTTP/1.0 without keep-alive, or a request that asks to close: the client
  // reads until the connection ends, so this request is the last.
  if (!keep_alive) {
    reading_stopped_ = true;
    reader_.Stop();
  }
  server_->delegate->OnHttpRequest(id_, std::move(info));
  if (!closed_ && answer_pending_ && !reading_stopped_) WatchForHalfClose();
}

void HttpServer::Connection::WatchForHalfClose() {
  socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](const error_code& error) {
    if (!error && !self->closed_ && self->answer_pending_) self->NoticeHalfClose();
  });
}

void HttpServer::Connection::NoticeHalfClose() {
  if (reading_stopped_ || reader_.buffered_size() > 0) return;
  char byte;
  const ssize_t peeked = ::recv(socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // An orderly close reads as 0 bytes, a reset as ECONNRESET; either way
  // the answer has nobody to reach.
  if (peeked == 0 || (peeked < 0 && errno == ECONNRESET)) {
    *peer_closed_ = true;
    reading_stopped_ = true;
    reader_.Stop();
  }
}

void HttpServer::Connection::ReadOnIfIdle() {
  if (closed_ || reading_ || reading_stopped_ || answer_pending_ || mode_ != Mode::kHttp || !writes_.empty()) return;
  ReadRequest();
}

void HttpServer::Connection::StopReading(std::optional<std::string> refusal) {
  reading_ = false;
  reading_stopped_ = true;
  refusal_ = std::move(refusal);
  reader_.Stop();
  CloseOnceAnswered();
}

void HttpServer::Connection::CloseOnceAnswered() {
  if (closed_ || !reading_stopped_ || answer_pending_ || mode_ != Mode::kHttp) return;
  if (refusal_) {
    std::string refusal = std::move(*refusal_);
    refusal_.reset();
    linger_after_refusal_ = true;
    Queue(std::move(refusal), /*close_after=*/true);
  } else if (writes_.empty()) {
    CloseSelf();
  } else {
    writes_.back().close_after = true;
  }
}

void HttpServer::Connection::Queue(std::string bytes, bool close_after) {
  if (queued_bytes_ + bytes.size() > send_cap_) {
    LOG(ERROR) << "Connection " << id_ << " closed: " << queued_bytes_ + bytes.size()
               << " bytes to send exceed its cap of " << send_cap_;
    CloseSelf();
    return;
  }
  queued_bytes_ += bytes.size();
  writes_.push_back({std::move(bytes), close_after});
  if (!writing_) WriteNext();
}

void HttpServer::Connection::SendResponse(HttpServerResponseInfo response) {
  if (mode_ == Mode::kAccepting || mode_ == Mode::kWebSocket) return;
  const bool answers_upgrade = mode_ == Mode::kUpgradePending;
  // Each request is answered once; anything more would be paired by the
  // client with a later request.
  if (!answers_upgrade && !answer_pending_) return;
  mode_ = Mode::kHttp;
  // An answer faster than the watch may find the half-close only now.
  if (!answers_upgrade) NoticeHalfClose();
  answer_pending_ = false;
  const bool last = reading_stopped_ && !refusal_;
  if (last && !AsksToClose(response)) response.AddHeader("Connection", "close");
  const bool close_after = last || AsksToClose(response);
  Queue(response.Serialize(), close_after);
  if (closed_) return;
  CloseOnceAnswered();
}

void HttpServer::Connection::SendOverWebSocket(const std::string& data) {
  if (mode_ == Mode::kAccepting || mode_ == Mode::kWebSocket) Queue(data, /*close_after=*/false);
}

void HttpServer::Connection::StartAccept() {
  websocket::permessage_deflate deflate;
  deflate.server_enable = true;
  stream_.set_option(deflate);
  stream_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
    response.reason("WebSocket Protocol Handshake");
    response.set(http::field::upgrade, "WebSocket");
    response.set(http::field::connection, "Upgrade");
  }));
  stream_.read_message_max(receive_cap_);
  stream_.text(true);
  mode_ = Mode::kAccepting;
  // A response still being written goes out first; OnWriteDone then starts
  // the handshake.
  if (!writing_) DoAccept();
}

void HttpServer::Connection::DoAccept() {
  stream_.async_accept(*upgrade_request_,
                       [self = shared_from_this()](const error_code& error) { self->OnAccepted(error); });
}

void HttpServer::Connection::OnAccepted(const error_code& error) {
  if (closed_) return;
  if (error) {
    CloseSelf();
    return;
  }
  mode_ = Mode::kWebSocket;
  upgrade_request_.reset();
  ReadMessage();
  WriteNext();
}

void HttpServer::Connection::ReadMessage() {
  stream_.async_read(message_buffer_,
                     [self = shared_from_this()](const error_code& error, size_t) { self->OnMessageRead(error); });
}

void HttpServer::Connection::OnMessageRead(const error_code& error) {
  if (closed_) return;
  if (error) {
    CloseSelf();
    return;
  }
  std::string message = boost::beast::buffers_to_string(message_buffer_.data());
  message_buffer_.consume(message_buffer_.size());
  server_->delegate->OnWebSocketMessage(id_, std::move(message));
  if (!closed_) ReadMessage();
}

void HttpServer::Connection::WriteNext() {
  if (writes_.empty() || mode_ == Mode::kAccepting) return;
  writing_ = true;
  auto done = [self = shared_from_this()](const error_code& error, size_t) { self->OnWriteDone(error); };
  auto buffer = boost::asio::buffer(writes_.front().bytes);
  if (mode_ == Mode::kWebSocket) {
    stream_.async_write(buffer, std::move(done));
  } else {
    boost::asio::async_write(socket(), buffer, std::move(done));
  }
}

void HttpServer::Connection::OnWriteDone(const error_code& error) {
  writing_ = false;
  if (closed_) return;
  if (error) {
    CloseSelf();
    return;
  }
  PendingWrite written = std::move(writes_.front());
  writes_.pop_front();
  queued_bytes_ -= written.bytes.size();
  if (written.close_after && linger_after_refusal_) {
    Linger();
  } else if (written.close_after) {
    CloseSelf();
  } else if (mode_ == Mode::kAccepting) {
    DoAccept();
  } else if (writes_.empty()) {
    ReadOnIfIdle();
  } else {
    WriteNext();
  }
}

void HttpServer::Connection::Linger() {
  error_code ignored;
  socket().shutdown(tcp::socket::shutdown_send, ignored);
  linger_timer_.expires_after(kLingerTime);
  linger_timer_.async_wait([self = shared_from_this()](const error_code& error) {
    if (!error && !self->closed_) self->CloseSelf();
  });
  DrainUntilClosed();
}

void HttpServer::Connection::DrainUntilClosed() {
  drain_buffer_.clear();
  socket().async_read_some(drain_buffer_.prepare(kDrainReadSize),
                           [self = shared_from_this()](const error_code& error, size_t) {
                             if (self->closed_) return;
                             if (error) {
                               self->CloseSelf();
                             } else {
                               self->DrainUntilClosed();
                             }
                           });
}

void HttpServer::Connection::Detach() {
  closed_ = true;
  *peer_closed_ = true;
  server_ = nullptr;
  linger_timer_.cancel();
  error_code ignored;
  socket().close(ignored);
}

HttpServer::Impl::Impl(int listen_fd, Delegate* delegate)
    : io_context(*CurrentIoContext()), acceptor(io_context), accept_retry_timer(io_context), delegate(delegate) {
  IPEndPoint local;
  CHECK(listen_fd >= 0 && GetLocalEndPoint(listen_fd, &local) == OK);
  acceptor.assign(ProtocolOf(local), listen_fd);
  WaitForConnections();
}

HttpServer::Impl::~Impl() {
  error_code ignored;
  acceptor.close(ignored);
  accept_retry_timer.cancel();
  for (auto& [id, connection] : connections) connection->Detach();
}

void HttpServer::Impl::WaitForConnections() {
  acceptor.async_wait(tcp::acceptor::wait_read, [weak = weak_factory.GetWeakPtr()](const error_code& error) {
    if (Impl* self = weak.get()) self->OnAcceptable(error);
  });
}

void HttpServer::Impl::OnAcceptable(const error_code& error) {
  if (error) {
    LOG(ERROR) << "HttpServer stops accepting: " << error.message();
    return;
  }
  WeakPtr<Impl> weak = weak_factory.GetWeakPtr();
  for (;;) {
    const int fd = AcceptTcpConnection(acceptor.native_handle());
    if (fd < 0) {
      if (IsOutOfDescriptors(errno)) {
        PauseAccepting();
        return;
      }
      if (errno == ECONNABORTED || errno == EPROTO || errno == EPERM) continue;  // others may wait
      if (errno != EAGAIN && errno != EWOULDBLOCK) LOG(ERROR) << "accept failed: " << std::strerror(errno);
      break;
    }
    IPEndPoint peer;
    GetPeerEndPoint(fd, &peer);
    SetTcpNoDelay(fd);
    tcp::socket socket(io_context);
    error_code assign_error;
    socket.assign(ProtocolOf(peer), fd, assign_error);
    if (assign_error) {
      ::close(fd);
      continue;
    }
    int id = next_connection_id++;
    auto connection = std::make_shared<Connection>(this, id, std::move(socket), peer);
    connections[id] = connection;
    delegate->OnConnect(id);
    if (!weak) return;
    if (connections.count(id)) connection->ReadRequest();
  }
  WaitForConnections();
}

void HttpServer::Impl::PauseAccepting() {
  LOG(WARNING) << "HttpServer is out of descriptors; accepting pauses";
  accept_paused = true;
  accept_retry_timer.expires_after(kAcceptRetryDelay);
  accept_retry_timer.async_wait([weak = weak_factory.GetWeakPtr()](const error_code& error) {
    Impl* self = weak.get();
    if (!error && self) self->ResumeAccepting();
  });
}

void HttpServer::Impl::ResumeAccepting() {
  if (!accept_paused) return;
  accept_paused = false;
  accept_retry_timer.cancel();
  WaitForConnections();
}

HttpServer::Connection* HttpServer::Impl::Find(int connection_id) {
  auto it = connections.find(connection_id);
  return it == connections.end() ? nullptr : it->second.get();
}

void HttpServer::Impl::CloseConnection(int connection_id) {
  auto it = connections.find(connection_id);
  if (it == connections.end()) return;
  std::shared_ptr<Connection> connection = std::move(it->second);
  connections.erase(it);
  connection->Detach();
  ResumeAccepting();
  delegate->OnClose(connection_id);
}

HttpServer::HttpServer(std::unique_ptr<TCPServerSocket> server_socket, Delegate* delegate)
    : impl_(std::make_unique<Impl>(server_socket->ReleaseDescriptor(), delegate)) {}

HttpServer::~HttpServer() = default;

namespace {

// A client's nonce is 16 random bytes in base64; anything else is no
// handshake of the protocol's, whatever the handshake library would take.
bool IsWebSocketKey(const std::string& key) {
  std::string nonce;
  return key.size() == 24 && Base64Decode(key, &nonce) && nonce.size() == 16;
}

}  // namespace

std::optional<std::string> WebSocketHandshakeRefusal(const HttpServerRequestInfo& request) {
  const std::string version = request.GetHeaderValue("sec-websocket-version");
  const std::string key = request.GetHeaderValue("sec-websocket-key");
  if (version != "8" && version != "13") return "Invalid request format. The version is not valid.";
  if (key.empty()) return "Invalid request format. Sec-WebSocket-Key is empty or isn't specified.";
  if (!IsWebSocketKey(key)) return "Invalid request format. Sec-WebSocket-Key is not the base64 of 16 bytes.";
  return std::nullopt;
}

void HttpServer::AcceptWebSocket(int connection_id, const HttpServerRequestInfo& request) {
  Connection* connection = impl_->Find(connection_id);
  if (!connection || !connection->upgrade_pending()) return;
  if (std::optional<std::string> refusal = WebSocketHandshakeRefusal(request)) {
    Send500(connection_id, *refusal);
  } else {
    connection->StartAccept();
  }
}

void HttpServer::SendOverWebSocket(int connection_id, const std::string& data) {
  if (Connection* connection = impl_->Find(connection_id)) connection->SendOverWebSocket(data);
}

void HttpServer::SendResponse(int connection_id, HttpServerResponseInfo response) {
  if (Connection* connection = impl_->Find(connection_id)) connection->SendResponse(std::move(response));
}

void HttpServer::Send500(int connection_id, const std::string& message) {
  SendResponse(connection_id, HttpServerResponseInfo::CreateFor500(message));
}

void HttpServer::Close(int connection_id) { impl_->CloseConnection(connection_id); }

int HttpServer::GetLocalAddress(IPEndPoint* address) {
  return GetLocalEndPoint(impl_->acceptor.native_handle(), address);
}

bool HttpServer::SetReceiveBufferSize(int connection_id, int32_t size) {
  Connection* connection = impl_->Find(connection_id);
  if (!connection || size <= 0) return false;
  connection->set_receive_cap(static_cast<size_t>(size));
  return true;
}

bool HttpServer::SetSendBufferSize(int connection_id, int32_t size) {
  Connection* connection = impl_->Find(connection_id);
  if (!connection || size <= 0) return false;
  connection->set_send_cap(static_cast<size_t>(size));
  return true;
}

}  // namespace ostrel::net
