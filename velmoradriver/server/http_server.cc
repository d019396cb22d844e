#include "velmoradriver/server/http_server.h"

#include <optional>
#include <utility>

#include "ostrel/base/bind.h"
#include "ostrel/base/logging.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/server/tcp_server_socket.h"
#include "velmoradriver/server/allowed_ips.h"
#include "velmoradriver/server/http_handler.h"
#include "velmoradriver/server/request_vetting.h"
#include "velmoradriver/server/session_websocket_reply.h"

using ostrel::net::HttpServerRequestInfo;
using ostrel::net::HttpServerResponseInfo;
using ostrel::net::IPAddress;

namespace {

// Whether the head announces a body to read after it.
bool HasBody(const HttpServerRequestInfo& head) {
  const std::string length = head.GetHeaderValue("content-length");
  return (!length.empty() && length != "0") || !head.GetHeaderValue("transfer-encoding").empty();
}

}  // namespace

HttpServer::HttpServer(const std::vector<IPAddress>& allow_list, const HttpRequestCallback& handle_request_func,
                       ostrel::WeakPtr<HttpHandler> handler,
                       std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner)
    : handle_request_func_(handle_request_func),
      allow_list_(allow_list),
      handler_(std::move(handler)),
      cmd_task_runner_(std::move(cmd_task_runner)) {}

HttpServer::~HttpServer() = default;

int HttpServer::Start(uint16_t port, bool allow_remote, bool use_ipv4) {
  allow_remote_ = allow_remote;
  const IPAddress address = use_ipv4 ? (allow_remote ? IPAddress::IPv4AllZeros() : IPAddress::IPv4Localhost())
                                     : (allow_remote ? IPAddress::IPv6AllZeros() : IPAddress::IPv6Localhost());
  auto server_socket = std::make_unique<ostrel::net::TCPServerSocket>();
  const int error = server_socket->ListenWithAddressAndPort(address.ToString(), port, kBacklog);
  if (error != ostrel::net::OK) {
    LOG(INFO) << "listen on " << (use_ipv4 ? "IPv4" : "IPv6") << " failed with error "
              << ostrel::net::ErrorToShortString(error);
    return error;
  }
  server_ = std::make_unique<ostrel::net::HttpServer>(std::move(server_socket), this);
  ostrel::net::IPEndPoint local_address;
  return server_->GetLocalAddress(&local_address);
}

void HttpServer::OnConnect(int connection_id) {
  // Screenshots, uploads and page sources are far larger than the defaults.
  server_->SetReceiveBufferSize(connection_id, kBufferSize);
  server_->SetSendBufferSize(connection_id, kBufferSize);
}

std::optional<HttpServerResponseInfo> HttpServer::OnRequestHead(int /*connection_id*/,
                                                                const HttpServerRequestInfo& head) {
  // Judged before the body, whose bytes a refused peer could otherwise make
  // the driver hold; the connection closes after the refusal, so it is logged
  // once per connection.
  if (!IsPeerAllowed(allow_list_, head.peer)) return RefuseUnauthorizedPeer(head.peer);
  // A page refused for its Host or Origin could likewise make the driver
  // read a large body only to refuse it, so such a request is refused before
  // its body and its connection closes. Without a body, the refusal comes
  // with the request and the connection stays open (VetRequest).
  if (HasBody(head)) {
    if (std::optional<std::string> refusal = VetHostOriginAndFetchSite(head)) {
      LOG(ERROR) << *refusal;
      return HttpServerResponseInfo::CreateFor500(kHostOrOriginRefusal);
    }
  }
  // The table is searched with the method: one longer than any it knows
  // would only cost the command thread time.
  if (head.method.size() > kLongestCommandMethod) {
    HttpServerResponseInfo response(501);
    response.SetBody("unknown method", "text/plain");
    return response;
  }
  return std::nullopt;
}

void HttpServer::OnHttpRequest(int connection_id, HttpServerRequestInfo info) {
  if (!VetRequest(connection_id, info)) return;
  const bool keep_alive = !info.HasHeaderValue("connection", "close");
  handle_request_func_.Run(
      std::move(info),
      ostrel::BindRepeating(&HttpServer::DeliverResponse, weak_factory_.GetWeakPtr(), connection_id, keep_alive));
}

void HttpServer::OnWebSocketRequest(int connection_id, HttpServerRequestInfo info) {
  // An upgrade opens a channel into a session, so it is held to the same
  // rules as any request (its peer was checked with its head).
  if (!VetRequest(connection_id, info)) return;
  cmd_task_runner_->PostTask(FROM_HERE,
                             ostrel::BindOnce(&HttpHandler::OnWebSocketRequest, handler_, this, connection_id, info));
}

void HttpServer::OnWebSocketMessage(int connection_id, std::string data) {
  LOG(INFO) << "HttpServer::OnWebSocketMessage received: " << data;
  server_->SendOverWebSocket(connection_id, MakeSessionWebSocketReply(data));
}

void HttpServer::OnClose(int connection_id) {
  cmd_task_runner_->PostTask(FROM_HERE, ostrel::BindOnce(&HttpHandler::OnClose, handler_, this, connection_id));
}

void HttpServer::DeliverResponse(int connection_id, bool keep_alive, std::unique_ptr<HttpServerResponseInfo> response) {
  if (!keep_alive) response->AddHeader("Connection", "close");
  server_->SendResponse(connection_id, std::move(*response));
}

void HttpServer::AcceptWebSocketUpgrade(int connection_id, const HttpServerRequestInfo& request) {
  server_->AcceptWebSocket(connection_id, request);
}

void HttpServer::SendResponseOnConnection(int connection_id, const HttpServerResponseInfo& response) {
  server_->SendResponse(connection_id, response);
}

bool HttpServer::VetRequest(int connection_id, const HttpServerRequestInfo& info) {
  const std::optional<std::string> refusal = VetHostOriginAndFetchSite(info);
  if (!refusal) return true;
  LOG(ERROR) << *refusal;
  server_->Send500(connection_id, kHostOrOriginRefusal);
  return false;
}

std::optional<std::string> HttpServer::VetHostOriginAndFetchSite(const HttpServerRequestInfo& head) const {
  const std::string origin = head.GetHeaderValue("origin");
  std::optional<std::string> refusal = VetHostAndOrigin(head.GetHeaderValue("host"), origin, allow_remote_,
                                                        allow_list_.empty(), GetSystemLocalMachine());
  if (!refusal) refusal = VetFetchSite(origin, head.GetHeaderValue("sec-fetch-site"));
  return refusal;
}
