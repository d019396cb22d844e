#ifndef VELMORADRIVER_SERVER_HTTP_SERVER_H_
#define VELMORADRIVER_SERVER_HTTP_SERVER_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/base/threading/task_runner.h"
#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/server/http_server.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "velmoradriver/server/http_callbacks.h"

class HttpHandler;

// The driver's delegate of one listening HTTP server. Every request head,
// HTTP or WebSocket upgrade, is first checked against the allow-list of peers
// and for a method the command table can know, before its body is read. It
// then vets the "Host" and "Origin" headers of every request and answers
// refused ones itself; accepted requests go to the request callback, upgrades
// to the handler, which decides on them. Lives on the IO thread; the handler
// is reached only through tasks posted to the command thread.
class HttpServer : public ostrel::net::HttpServer::Delegate {
 public:
  static constexpr int32_t kBufferSize = 256 * 1024 * 1024;
  // The kernel clips it to its own maximum, so parallel clients that connect
  // at once are not turned away to retry.
  static constexpr int kBacklog = std::numeric_limits<int>::max();

  HttpServer(const std::vector<ostrel::net::IPAddress>& allow_list, const HttpRequestCallback& handle_request_func,
             ostrel::WeakPtr<HttpHandler> handler, std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer() override;

  // Listens on the loopback address of the family, or on all its interfaces
  // with `allow_remote`. Returns a net error code, 0 on success.
  int Start(uint16_t port, bool allow_remote, bool use_ipv4);

  void OnConnect(int connection_id) override;
  std::optional<ostrel::net::HttpServerResponseInfo> OnRequestHead(
      int connection_id, const ostrel::net::HttpServerRequestInfo& head) override;
  void OnHttpRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) override;
  void OnWebSocketRequest(int connection_id, ostrel::net::HttpServerRequestInfo info) override;
  void OnWebSocketMessage(int connection_id, std::string data) override;
  void OnClose(int connection_id) override;

  // Writes the response of a request, closing the connection after it
  // unless `keep_alive`.
  void DeliverResponse(int connection_id, bool keep_alive,
                       std::unique_ptr<ostrel::net::HttpServerResponseInfo> response);
  // The handler's answers to an upgrade: the handshake, or a refusal.
  void AcceptWebSocketUpgrade(int connection_id, const ostrel::net::HttpServerRequestInfo& request);
  void SendResponseOnConnection(int connection_id, const ostrel::net::HttpServerResponseInfo& response);

 private:
  // Answers a refused request with HTTP 500; true when it may go on.
  bool VetRequest(int connection_id, const ostrel::net::HttpServerRequestInfo& info);
  // Why a request (or upgrade) with this head is refused for its Host,
  // Origin or Sec-Fetch-Site; nothing when it may go on.
  std::optional<std::string> VetHostOriginAndFetchSite(const ostrel::net::HttpServerRequestInfo& head) const;

  HttpRequestCallback handle_request_func_;
  std::unique_ptr<ostrel::net::HttpServer> server_;
  bool allow_remote_ = false;
  const std::vector<ostrel::net::IPAddress> allow_list_;
  const ostrel::WeakPtr<HttpHandler> handler_;
  const std::shared_ptr<ostrel::SingleThreadTaskRunner> cmd_task_runner_;
  // Declared last, so that the response senders are cut off before anything
  // else goes.
  ostrel::WeakPtrFactory<HttpServer> weak_factory_{this};
};

#endif  // VELMORADRIVER_SERVER_HTTP_SERVER_H_
