#ifndef VELMORADRIVER_NET_WEBSOCKET_H_
#define VELMORADRIVER_NET_WEBSOCKET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/base/websocket_frame.h"
#include "ostrel/net/base/websocket_frame_parser.h"
#include "ostrel/net/socket/completion_once_callback.h"
#include "ostrel/net/socket/io_buffer.h"
#include "ostrel/net/socket/tcp_client_socket.h"
#include "ostrel/url/url.h"

class WebSocketListener;

// A client WebSocket (RFC 6455) over plain TCP, on the IO thread: made, used
// and destroyed there. One object per connection attempt. Every received
// frame, whatever its opcode, reaches the listener as a message of its own;
// nothing is answered, so the peer's close takes effect when its stream ends.
class WebSocket {
 public:
  enum State { INITIALIZED, CONNECTING, OPEN, CLOSED };

  // `listener` must outlive this object. Reads start at `read_buffer_size`
  // bytes; each read that fills the buffer doubles it, up to
  // kMaxReadBufferSize, so that a large message arrives in few reads.
  static constexpr size_t kMaxReadBufferSize = 1 << 20;
  WebSocket(const ostrel::Url& url, WebSocketListener* listener, size_t read_buffer_size = 4096);
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;
  // Closes the connection without telling the listener.
  ~WebSocket();

  // Once, in state INITIALIZED. `callback` gets OK once the handshake has
  // completed, or a net error; it may run before Connect returns.
  void Connect(ostrel::net::CompletionOnceCallback callback);
  // Queues `message` as one masked text frame; false unless OPEN.
  bool Send(const std::string& message);

  State state() const { return state_; }

 private:
  void OnSocketConnect(int code);
  void Write(std::string data);
  void ContinueWriting();
  // False when the write failed and the connection was closed.
  bool HandleWriteResult(int code);
  void OnWriteDone(int code);
  void ReadLoop();
  void OnRead(bool read_again, int code);
  void OnReadDuringHandshake(const char* data, size_t size);
  void OnReadDuringOpen(const char* data, size_t size);
  void CloseWithError(int code);

  const ostrel::Url url_;
  WebSocketListener* const listener_;
  State state_ = INITIALIZED;
  std::unique_ptr<ostrel::net::TCPClientSocket> socket_;
  ostrel::net::CompletionOnceCallback connect_callback_;
  std::string sec_key_;
  std::string handshake_response_;
  std::shared_ptr<ostrel::net::DrainableIOBuffer> write_buffer_;
  std::string pending_write_;
  std::shared_ptr<ostrel::net::IOBuffer> read_buffer_;
  ostrel::net::WebSocketFrameParser parser_;
  ostrel::net::WebSocketMaskingKey current_masking_key_;
  bool current_frame_masked_ = false;
  uint64_t bytes_received_ = 0;
  std::string next_message_;
  // Callbacks the listener or the connect callback may outlive.
  ostrel::WeakPtrFactory<WebSocket> weak_factory_{this};
};

#endif  // VELMORADRIVER_NET_WEBSOCKET_H_
