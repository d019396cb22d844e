#include "ostrel/net/server/http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "ostrel/base/logging.h"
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
using Request = http::request<http::string_body>;

constexpr size_t kDefaultReceiveBufferSize = 1024 * 1024;
constexpr size_t kDefaultSendBufferSize = 100 * 1024 * 1024;

tcp ProtocolOf(const IPEndPoint& endpoint) { return endpoint.GetFamily() == AF_INET6 ? tcp::v6() : tcp::v4(); }

HttpServerRequestInfo MakeRequestInfo(const Request& request, const IPEndPoint& peer) {
  HttpServerRequestInfo info;
  info.peer = peer;
  info.method = std::string(request.method_string());
  info.path = std::string(request.target());
  info.data = request.body();
  for (const auto& field : request) {
    std::string value(field.value());
    auto [it, inserted] = info.headers.emplace(ToLowerASCII(field.name_string()), value);
    if (!inserted) it->second += "," + value;
  }
  return info;
}

bool AsksToClose(const HttpServerResponseInfo& response) {
  for (const auto& [name, value] : response.headers()) {
    if (EqualsCaseInsensitiveASCII(name, "connection") && HeaderValueHasToken(value, "close")) return true;
  }
  return false;
}

}  // namespace

struct HttpServer::Impl {
  Impl(int listen_fd, Delegate* delegate);
  ~Impl();

  void WaitForConnections();
  void OnAcceptable(const error_code& error);
  Connection* Find(int connection_id);
  // Forgets the connection, closes it and tells the delegate.
  void CloseConnection(int connection_id);

  boost::asio::io_context& io_context;
  tcp::acceptor acceptor;
  Delegate* const delegate;
  std::map<int, std::shared_ptr<Connection>> connections;
  int next_connection_id = 1;
  WeakPtrFactory<Impl> weak_factory{this};
};

// One client connection. Its asynchronous steps hold it alive; once closed
// (closed_ set) they end without touching the server.
class HttpServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl* server, int id, tcp::socket socket, const IPEndPoint& peer)
      : server_(server), id_(id), peer_(peer), stream_(std::move(socket)) {}

  void ReadRequest();
  // Queues `bytes` for sending as they are (HTTP) or as one text message
  // (WebSocket); the connection closes once they are out if `close_after`.
  void Queue(std::string bytes, bool close_after);
  void SendResponse(const HttpServerResponseInfo& response);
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
  void OnRequestRead(const error_code& error);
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
  size_t receive_cap_ = kDefaultReceiveBufferSize;
  size_t send_cap_ = kDefaultSendBufferSize;
  boost::beast::flat_buffer http_buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Request upgrade_request_;
  boost::beast::flat_buffer message_buffer_;
  std::deque<PendingWrite> writes_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;
};

void HttpServer::Connection::ReadRequest() {
  parser_.emplace();
  parser_->body_limit(kMaxBodySize);
  parser_->header_limit(static_cast<uint32_t>(receive_cap_));
  http::async_read(socket(), http_buffer_, *parser_,
                   [self = shared_from_this()](const error_code& error, size_t) { self->OnRequestRead(error); });
}

void HttpServer::Connection::OnRequestRead(const error_code& error) {
  if (closed_) return;
  if (error == http::error::body_limit || error == http::error::bad_content_length) {
    Queue(HttpServerResponseInfo::CreateFor500(kBodyTooBigMessage).Serialize(), /*close_after=*/true);
    return;
  }
  if (error) {
    CloseSelf();
    return;
  }
  HttpServerRequestInfo info = MakeRequestInfo(parser_->get(), peer_);
  if (websocket::is_upgrade(parser_->get())) {
    upgrade_request_ = parser_->release();
    mode_ = Mode::kUpgradePending;
    server_->delegate->OnWebSocketRequest(id_, info);
    return;
  }
  server_->delegate->OnHttpRequest(id_, info);
  // Reading on at once lets a client send its next request before the
  // answer to this one.
  if (!closed_) ReadRequest();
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

void HttpServer::Connection::SendResponse(const HttpServerResponseInfo& response) {
  if (mode_ == Mode::kAccepting || mode_ == Mode::kWebSocket) return;
  bool resume_reading = mode_ == Mode::kUpgradePending;
  mode_ = Mode::kHttp;
  Queue(response.Serialize(), AsksToClose(response));
  if (resume_reading && !closed_) ReadRequest();
}

void HttpServer::Connection::SendOverWebSocket(const std::string& data) {
  if (mode_ == Mode::kAccepting || mode_ == Mode::kWebSocket) Queue(data, /*close_after=*/false);
}

void HttpServer::Connection::StartAccept() {
  // The handshake library speaks version 13 only; version 8 frames alike.
  upgrade_request_.set(http::field::sec_websocket_version, "13");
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
  stream_.async_accept(upgrade_request_,
                       [self = shared_from_this()](const error_code& error) { self->OnAccepted(error); });
}

void HttpServer::Connection::OnAccepted(const error_code& error) {
  if (closed_) return;
  if (error) {
    CloseSelf();
    return;
  }
  mode_ = Mode::kWebSocket;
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
  if (written.close_after) {
    CloseSelf();
  } else if (mode_ == Mode::kAccepting) {
    DoAccept();
  } else {
    WriteNext();
  }
}

void HttpServer::Connection::Detach() {
  closed_ = true;
  server_ = nullptr;
  error_code ignored;
  socket().close(ignored);
}

HttpServer::Impl::Impl(int listen_fd, Delegate* delegate)
    : io_context(*CurrentIoContext()), acceptor(io_context), delegate(delegate) {
  IPEndPoint local;
  CHECK(listen_fd >= 0 && GetLocalEndPoint(listen_fd, &local) == OK);
  acceptor.assign(ProtocolOf(local), listen_fd);
  WaitForConnections();
}

HttpServer::Impl::~Impl() {
  error_code ignored;
  acceptor.close(ignored);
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
  for (int fd; (fd = AcceptTcpConnection(acceptor.native_handle())) >= 0;) {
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
  delegate->OnClose(connection_id);
}

HttpServer::HttpServer(std::unique_ptr<TCPServerSocket> server_socket, Delegate* delegate)
    : impl_(std::make_unique<Impl>(server_socket->ReleaseDescriptor(), delegate)) {}

HttpServer::~HttpServer() = default;

void HttpServer::AcceptWebSocket(int connection_id, const HttpServerRequestInfo& request) {
  Connection* connection = impl_->Find(connection_id);
  if (!connection || !connection->upgrade_pending()) return;
  std::string version = request.GetHeaderValue("sec-websocket-version");
  if (version != "8" && version != "13") {
    Send500(connection_id, "Invalid request format. The version is not valid.");
  } else if (request.GetHeaderValue("sec-websocket-key").empty()) {
    Send500(connection_id, "Invalid request format. Sec-WebSocket-Key is empty or isn't specified.");
  } else {
    connection->StartAccept();
  }
}

void HttpServer::SendOverWebSocket(int connection_id, const std::string& data) {
  if (Connection* connection = impl_->Find(connection_id)) connection->SendOverWebSocket(data);
}

void HttpServer::SendResponse(int connection_id, const HttpServerResponseInfo& response) {
  if (Connection* connection = impl_->Find(connection_id)) connection->SendResponse(response);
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
