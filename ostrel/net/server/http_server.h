#ifndef OSTREL_NET_SERVER_HTTP_SERVER_H_
#define OSTREL_NET_SERVER_HTTP_SERVER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ostrel/net/server/http_server_request_info.h"
#include "ostrel/net/server/http_server_response_info.h"
#include "ostrel/net/server/tcp_server_socket.h"

namespace ostrel::net {

class IPEndPoint;

// An embedded HTTP/1.1 server with server-side WebSocket upgrades (RFC 6455,
// permessage-deflate when the client offers it). It lives on an IO thread:
// made, called and destroyed there, and it calls its delegate there. Each
// accepted connection gets an integer id. Connections are kept alive until
// the peer closes them, a response carries "Connection: close", or the
// request does not ask to keep them (HTTP/1.0 without "Connection:
// keep-alive", or "Connection: close"); every complete request read before
// then is answered first, also after the peer half-closes. A request whose
// Content-Length is over 104857600 bytes or cannot be read is answered with
// HTTP 500, a request head over 1 MiB with 431, a request target over 64 KiB
// (or a request line past the head bound)
// with 414, any other malformed request with 400; the connection then closes.
// Bodies are read in pieces that grow with them. When accept runs out of
// descriptors, accepting pauses until one of the server's connections closes
// or a short delay passes.
class HttpServer {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void OnConnect(int connection_id) = 0;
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

  static constexpr size_t kMaxBodySize = 104857600;
  static constexpr char kBodyTooBigMessage[] = "request content-length too big or unknown.";

  // Accepts from `server_socket`, which must be listening.
  HttpServer(std::unique_ptr<TCPServerSocket> server_socket, Delegate* delegate);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Closes the listening socket and every connection.
  ~HttpServer();

  // Calls on a connection that no longer exists do nothing.

  // Completes the handshake of a pending upgrade. A "sec-websocket-version"
  // other than 8 or 13, or an empty "sec-websocket-key", is answered with
  // HTTP 500 instead.
  void AcceptWebSocket(int connection_id, const HttpServerRequestInfo& request);
  // Sends a text message on an accepted WebSocket.
  void SendOverWebSocket(int connection_id, const std::string& data);
  // Serializes the response into the one buffer that is written, in one
  // write. It also answers a pending upgrade, after which the connection
  // carries HTTP again.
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

}  // namespace ostrel::net

#endif  // OSTREL_NET_SERVER_HTTP_SERVER_H_
