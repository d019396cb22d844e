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
#include <boost/beast/http/basic_parser.hpp>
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
// The request line and header fields together. Browsers send a few
// kilobytes; the bound keeps a hostile page from growing the process.
constexpr size_t kMaxHeadSize = 1024 * 1024;
// Far longer than the path of any command.
constexpr size_t kMaxTargetSize = 64 * 1024;
// Reads start at this size and grow with the message.
constexpr size_t kFirstReadSize = 64 * 1024;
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

// The answer to a request that cannot be read on; the connection closes
// after it.
std::string RefusalResponse(int status_code, const std::string& message) {
  HttpServerResponseInfo response(status_code);
  response.SetBody(message, "text/plain");
  response.AddHeader("Connection", "close");
  return response.Serialize();
}

bool IsOutOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

bool IsWebSocketUpgrade(const HttpServerRequestInfo& info) {
  return EqualsCaseInsensitiveASCII(info.method, "GET") && info.HasHeaderValue("connection", "upgrade") &&
         info.HasHeaderValue("upgrade", "websocket");
}

// Parses one request straight into the info handed to the delegate. It puts
// no size limit on a single field (the head as a whole is bounded). Bodies
// of known length are read past it, chunked ones through it.
class RequestParser : public http::basic_parser<true> {
 public:
  explicit RequestParser(const IPEndPoint& peer) { info_.peer = peer; }

  HttpServerRequestInfo& info() { return info_; }

 private:
  void on_request_impl(http::verb, boost::beast::string_view method, boost::beast::string_view target, int,
                       error_code&) override {
    info_.method.assign(method.data(), method.size());
    info_.path.assign(target.data(), target.size());
  }
  void on_response_impl(int, boost::beast::string_view, int, error_code&) override {}
  void on_field_impl(http::field, boost::beast::string_view name, boost::beast::string_view value,
                     error_code&) override {
    auto [it, inserted] = info_.headers.try_emplace(ToLowerASCII(std::string_view(name.data(), name.size())));
    if (!inserted) it->second += ",";
    it->second.append(value.data(), value.size());
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  size_t on_body_impl(boost::beast::string_view body, error_code&) override {
    info_.data.append(body.data(), body.size());
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, error_code&) override {}
  size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, error_code& error) override {
    return on_body_impl(body, error);
  }
  void on_finish_impl(error_code&) override {}

  HttpServerRequestInfo info_;
};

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
// (closed_ set) they end without touching the server. Every complete request
// that was read is answered before the server closes the connection.
class HttpServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl* server, int id, tcp::socket socket, const IPEndPoint& peer)
      : server_(server), id_(id), peer_(peer), stream_(std::move(socket)), linger_timer_(stream_.get_executor()) {}

  void ReadRequest();
  void SendResponse(HttpServerResponseInfo response);
  void SendOverWebSocket(const std::string& data);
  // Answers the pending upgrade with a handshake.
  void StartAccept();
  bool upgrade_pending() const { return mode_ == Mode::kUpgradePending; }
  void set_receive_cap(size_t size) {
    receive_cap_ = size;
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
  // Feeds what is buffered to the parser and acts on what it finds; reads
  // more when it needs more.
  void ParseHead();
  void ReadMore();
  void OnHeadComplete();
  void ReadBody();
  void DeliverRequest();
  // Reads no more. `refusal` (if any) answers the request that could not be
  // read, after the answers to those already handed on; then the connection
  // closes.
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
  const IPEndPoint peer_;
  websocket::stream<tcp::socket> stream_;
  Mode mode_ = Mode::kHttp;
  bool closed_ = false;
  // Set on the IO thread, read by whoever holds one of its requests.
  const std::shared_ptr<std::atomic<bool>> peer_closed_ = std::make_shared<std::atomic<bool>>(false);
  size_t receive_cap_ = kDefaultReceiveBufferSize;
  size_t send_cap_ = kDefaultSendBufferSize;
  boost::beast::flat_buffer http_buffer_;
  std::optional<RequestParser> parser_;
  // Of a body of known length: its length and how much of it has arrived.
  size_t body_size_ = 0;
  size_t body_received_ = 0;
  // Requests handed to the delegate and not answered yet.
  int unanswered_ = 0;
  bool reading_stopped_ = false;
  std::optional<std::string> refusal_;
  bool linger_after_refusal_ = false;
  boost::asio::steady_timer linger_timer_;
  std::optional<UpgradeRequest> upgrade_request_;
  boost::beast::flat_buffer message_buffer_;
  std::deque<PendingWrite> writes_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;
};

void HttpServer::Connection::ReadRequest() {
  parser_.emplace(peer_);
  parser_->header_limit(static_cast<uint32_t>(std::min(receive_cap_, kMaxHeadSize)));
  parser_->body_limit(kMaxBodySize);
  parser_->eager(false);
  ParseHead();
}

void HttpServer::Connection::ParseHead() {
  while (http_buffer_.size() > 0) {
    error_code error;
    http_buffer_.consume(parser_->put(http_buffer_.data(), error));
    if (error == http::error::need_more) break;
    if (error == http::error::body_limit || error == http::error::bad_content_length) {
      StopReading(HttpServerResponseInfo::CreateFor500(kBodyTooBigMessage).Serialize());
      return;
    }
    if (error == http::error::header_limit) {
      // Without its method the parser has not got to the end of the request
      // line: the target is what is too long.
      StopReading(parser_->info().method.empty() ? RefusalResponse(414, "request target too long")
                                                 : RefusalResponse(431, "request head too large"));
      return;
    }
    if (error) {
      StopReading(RefusalResponse(400, "malformed request: " + error.message()));
      return;
    }
    if (parser_->is_done() || !parser_->chunked()) {
      OnHeadComplete();
      return;
    }
    parser_->eager(true);
  }
  ReadMore();
}

void HttpServer::Connection::ReadMore() {
  const size_t size = std::max(kFirstReadSize, http_buffer_.size());
  socket().async_read_some(http_buffer_.prepare(size),
                           [self = shared_from_this()](const error_code& error, size_t bytes) {
                             if (self->closed_) return;
                             if (error) {
                               // A client may half-close after its last
                               // request; it is still answered.
                               *self->peer_closed_ = true;
                               self->StopReading(std::nullopt);
                               return;
                             }
                             self->http_buffer_.commit(bytes);
                             self->ParseHead();
                           });
}

void HttpServer::Connection::OnHeadComplete() {
  if (parser_->info().path.size() > kMaxTargetSize) {
    StopReading(RefusalResponse(414, "request target too long"));
    return;
  }
  if (parser_->is_done()) {
    DeliverRequest();
    return;
  }
  // A body of known length goes straight into its own string.
  body_size_ = static_cast<size_t>(*parser_->content_length());
  body_received_ = std::min(body_size_, http_buffer_.size());
  // Address space only: pages become resident as the body arrives, so a
  // length announced but never sent costs little, and the string never
  // moves while it grows.
  parser_->info().data.reserve(body_size_);
  parser_->info().data.assign(static_cast<const char*>(http_buffer_.data().data()), body_received_);
  http_buffer_.consume(body_received_);
  ReadBody();
}

void HttpServer::Connection::ReadBody() {
  if (body_received_ == body_size_) {
    DeliverRequest();
    return;
  }
  // Each read may take as much again as has arrived.
  std::string& body = parser_->info().data;
  if (body.size() == body_received_)
    body.resize(std::min(body_size_, body_received_ + std::max(kFirstReadSize, body_received_)));
  socket().async_read_some(boost::asio::buffer(body.data() + body_received_, body.size() - body_received_),
                           [self = shared_from_this()](const error_code& error, size_t bytes) {
                             if (self->closed_) return;
                             if (error) {
                               *self->peer_closed_ = true;
                               self->StopReading(std::nullopt);
                               return;
                             }
                             self->body_received_ += bytes;
                             self->ReadBody();
                           });
}

void HttpServer::Connection::DeliverRequest() {
  const bool keep_alive = parser_->keep_alive();
  HttpServerRequestInfo info = std::move(parser_->info());
  parser_.reset();
  if (IsWebSocketUpgrade(info)) {
    upgrade_request_ = MakeUpgradeRequest(info);
    if (!upgrade_request_) {
      StopReading(RefusalResponse(400, "malformed WebSocket upgrade"));
      return;
    }
    mode_ = Mode::kUpgradePending;
    server_->delegate->OnWebSocketRequest(id_, std::move(info));
    return;
  }
  ++unanswered_;
  info.peer_closed = peer_closed_;
  // HTTP/1.0 without keep-alive, or a request that asks to close: the client
  // reads until the connection ends, so this request is the last.
  if (!keep_alive) reading_stopped_ = true;
  server_->delegate->OnHttpRequest(id_, std::move(info));
  if (closed_) return;
  if (reading_stopped_) {
    CloseOnceAnswered();
  } else if (mode_ == Mode::kHttp) {
    // Reading on at once lets a client send its next request before the
    // answer to this one. Requests already buffered are parsed in a task of
    // their own, so that a long pipeline neither deepens the stack nor holds
    // up other connections.
    if (http_buffer_.size() == 0) {
      ReadRequest();
    } else {
      boost::asio::post(socket().get_executor(), [self = shared_from_this()] {
        if (!self->closed_) self->ReadRequest();
      });
    }
  }
}

void HttpServer::Connection::StopReading(std::optional<std::string> refusal) {
  reading_stopped_ = true;
  refusal_ = std::move(refusal);
  parser_.reset();
  http_buffer_ = boost::beast::flat_buffer();
  CloseOnceAnswered();
}

void HttpServer::Connection::CloseOnceAnswered() {
  if (closed_ || !reading_stopped_ || unanswered_ > 0 || mode_ != Mode::kHttp) return;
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
  mode_ = Mode::kHttp;
  if (!answers_upgrade && unanswered_ > 0) --unanswered_;
  const bool last = reading_stopped_ && unanswered_ == 0 && !refusal_;
  if (last && !AsksToClose(response)) response.AddHeader("Connection", "close");
  const bool close_after = last || AsksToClose(response);
  Queue(response.Serialize(), close_after);
  if (closed_) return;
  if (answers_upgrade && !reading_stopped_) {
    ReadRequest();
  } else {
    CloseOnceAnswered();
  }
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
  http_buffer_ = boost::beast::flat_buffer();
  DrainUntilClosed();
}

void HttpServer::Connection::DrainUntilClosed() {
  http_buffer_.clear();
  socket().async_read_some(http_buffer_.prepare(kFirstReadSize),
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

std::optional<HttpServerRequestInfo> ParseHttpRequest(std::string_view bytes) {
  RequestParser parser((IPEndPoint()));
  parser.header_limit(static_cast<uint32_t>(kMaxHeadSize));
  parser.body_limit(HttpServer::kMaxBodySize);
  parser.eager(true);
  error_code error;
  boost::asio::const_buffer buffer(bytes.data(), bytes.size());
  while (buffer.size() > 0 && !parser.is_done()) {
    const size_t used = parser.put(buffer, error);
    if (error == http::error::need_more) break;
    if (error) return std::nullopt;
    if (used == 0) break;
    buffer += used;
  }
  if (!parser.is_done() || parser.info().path.size() > kMaxTargetSize) return std::nullopt;
  return std::move(parser.info());
}

void HttpServer::AcceptWebSocket(int connection_id, const HttpServerRequestInfo& request) {
  Connection* connection = impl_->Find(connection_id);
  if (!connection || !connection->upgrade_pending()) return;
  std::string version = request.GetHeaderValue("sec-websocket-version");
  if (version != "8" && version != "13") {
    Send500(connection_id, "Invalid request format. The version is not valid.");
  } else if (request.GetHeaderValue("sec-websocket-key").empty()) {
    Send500(connection_id, "Invalid request format. Sec-WebSocket-Key is empty or isn't specified.");
  } else if (!IsWebSocketKey(request.GetHeaderValue("sec-websocket-key"))) {
    Send500(connection_id, "Invalid request format. Sec-WebSocket-Key is not the base64 of 16 bytes.");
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
