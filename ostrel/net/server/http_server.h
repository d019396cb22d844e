#ifndef OSTREL_NET_SERVER_HTTP_SERVER_H_
#define OSTREL_NET_SERVER_HTTP_SERVER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/net/server/http_request_reader.h"
#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "ostrel/net/server/tcp_server_socket.h"

namespace ostrel::net {

class IPEndPoint;

// An embedded HTTP/1.1 server with server-side WebSocket upgrades (RFC 6455,
// permessage-deflate when the client offers it). It lives on an IO thread:
// made, called and destroyed there, and it calls its delegate there. Each
// accepted connection gets an integer id. A connection has one request in
// flight: the next one is read only once the answer to the current one has
// been written, so answers come in request order, and a client that never
// reads holds no more than one request and one answer. Connections are kept
// alive until the peer closes them, a response carries "Connection: close",
// or the request does not ask to keep them (HTTP/1.0 without "Connection:
// keep-alive", or "Connection: close"); a complete request read before then
// is answered first, also after the peer half-closes. A request whose
// Content-Length is over 104857600 bytes or cannot be read is answered with
// HTTP 500, a request head over 1 MiB with 431, a request target over 64 KiB
// (or a request line past the head bound) with 414, a Transfer-Encoding other
// than a single "chunked" (or one beside a Content-Length) and any other
// malformed request with 400; the connection then closes. Bodies are read in
// pieces that grow with them. When accept runs out of descriptors, accepting
// pauses until one of the server's connections closes or a short delay
// passes.
class HttpServer {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void OnConnect(int connection_id) = 0;
    // A request head (HTTP or upgrade) before its body is read. A response
    // given back refuses the request: it is sent once the answers to earlier
    // requests are out, and the connection closes after it.
    virtual std::optional<HttpServerResponseInfo> OnRequestHead(int /*connection_id*/,
                                                                const HttpServerRequestInfo& /*head*/) {
      return std::nullopt;
    }
    // The request is the delegate's: its body moves on without a copy.
    virtual void OnHttpRequest(int connection_id, HttpServerRequestInfo info) = 0;
    // The connection reads nothing more until the upgrade is accepted with
    // AcceptWebSocket or answered with SendResponse.
    virtual void OnWebSocketRequest(int connection_id, HttpServerRequestInfo info) = 0;
    virtual void OnWebSocketMessage(int connection_id, std::string data) = 0;
    // Whichever side closed the connection; not called while the server is
    // being destroyed.
    virtual void OnClose(int connection_id) = 0;
  };

  // Accepts from `server_socket`, which must be listening.
  HttpServer(std::unique_ptr<TCPServerSocket> server_socket, Delegate* delegate);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Closes the listening socket and every connection.
  ~HttpServer();

  // Calls on a connection that no longer exists do nothing.

  // Completes the handshake of a pending upgrade. One that
  // WebSocketHandshakeRefusal refuses is answered with HTTP 500 and that
  // text instead.
  void AcceptWebSocket(int connection_id, const HttpServerRequestInfo& request);
  // Sends a text message on an accepted WebSocket.
  void SendOverWebSocket(int connection_id, const std::string& data);
  // Serializes the response into the one buffer that is written, in one
  // write. It also answers a pending upgrade, after which the connection
  // carries HTTP again. A response when no request waits for one is dropped:
  // the client would take it for the answer to its next request.
  void SendResponse(int connection_id, HttpServerResponseInfo response);
  // HTTP 500 with `message` as a text/html body.
  void Send500(int connection_id, const std::string& message);
  // Closes the connection; the delegate's OnClose runs before this returns.
  void Close(int connection_id);

  int GetLocalAddress(IPEndPoint* address);

  // Caps of one connection: the receive cap bounds a request's header block
  // (never above 1 MiB) and an incoming WebSocket message, the send cap the bytes waiting to be
  // written (a response that would pass it closes the connection). False
  // when there is no such connection.
  bool SetReceiveBufferSize(int connection_id, int32_t size);
  bool SetSendBufferSize(int connection_id, int32_t size);

 private:
  class Connection;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Why a pending upgrade cannot be accepted: a "sec-websocket-version" other
// than 8 or 13, or a "sec-websocket-key" that is not a client's nonce.
// Nothing when AcceptWebSocket would complete the handshake.
std::optional<std::string> WebSocketHandshakeRefusal(const HttpServerRequestInfo& request);

}  // namespace ostrel::net

#endif  // OSTREL_NET_SERVER_HTTP_SERVER_H_
