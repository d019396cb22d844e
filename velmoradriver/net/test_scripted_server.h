#ifndef VELMORADRIVER_NET_TEST_SCRIPTED_SERVER_H_
#define VELMORADRIVER_NET_TEST_SCRIPTED_SERVER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/websocket_frame.h"
#include "ostrel/net/socket/test/blocking_socket.h"
#include "ostrel/url/url.h"

// A loopback server for the network tests. Each connection it accepts runs
// on a thread of its own: the server reads the HTTP request head and then
// plays a script, which answers, holds the connection or closes it.
class ScriptedServer {
 public:
  class Connection;
  using Script = std::function<void(Connection&)>;

  // A frame the client sent, its payload unmasked.
  struct ClientFrame {
    size_t header_size = 0;  // with the masking key
    std::string payload;
  };

  class Connection {
   public:
    Connection(ostrel::net::BlockingSocket socket, std::string request, ScriptedServer* server);

    // The request head, up to and including its empty line.
    const std::string& request() const { return request_; }
    bool Send(std::string_view bytes);
    // The 101 reply that accepts this request's WebSocket key.
    std::string AcceptReply() const;
    // The next frame from the client; nullopt when none arrives.
    std::optional<ClientFrame> ReadFrame();
    // True when the client closes the connection.
    bool WaitForClientClose();
    // Keeps the connection open, unanswered, until the server is destroyed.
    void HoldUntilStopped();
    void Close();

   private:
    ostrel::net::BlockingSocket socket_;
    const std::string request_;
    ScriptedServer* const server_;
  };

  // Connection n plays scripts[n], or the last script once they run out.
  ScriptedServer(const ostrel::net::IPAddress& address, std::vector<Script> scripts);
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer();

  uint16_t port() const { return listener_.address().port(); }
  // "<scheme>://<host>:<port><path>".
  ostrel::Url Url(std::string_view scheme, std::string_view host, std::string_view path = "/") const;
  int connection_count() const { return connection_count_; }

 private:
  void AcceptLoop();

  ostrel::net::BlockingListener listener_;
  const std::vector<Script> scripts_;
  std::atomic<int> connection_count_{0};
  std::mutex mutex_;
  std::condition_variable stopped_changed_;
  bool stopped_ = false;
  std::vector<std::thread> connection_threads_;
  std::thread accept_thread_;
};

// A frame as the browser sends it, unmasked unless a key is given.
std::string ServerFrame(
    std::string_view payload, bool final = true,
    ostrel::net::WebSocketFrameHeader::OpCode opcode = ostrel::net::WebSocketFrameHeader::kOpCodeText,
    std::optional<ostrel::net::WebSocketMaskingKey> masking_key = std::nullopt);

// The Sec-WebSocket-Accept value for a Sec-WebSocket-Key.
std::string WebSocketAcceptFor(std::string_view key);

#endif  // VELMORADRIVER_NET_TEST_SCRIPTED_SERVER_H_
