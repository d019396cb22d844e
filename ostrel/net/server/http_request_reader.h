#ifndef OSTREL_NET_SERVER_HTTP_REQUEST_READER_H_
#define OSTREL_NET_SERVER_HTTP_REQUEST_READER_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/server/http_server_request_info.h"

namespace ostrel::net {

// Reads the HTTP/1.1 requests of one connection from its bytes, one request
// at a time, and does no IO itself: its owner reads the peer's bytes into
// ReadBuffer() and says how many came with Commit(). The bytes that follow a
// request stay buffered until the owner asks for the next one, so a peer that
// sends ahead is held to what the bounds below allow: what waits unparsed for
// more bytes (a head, a chunk's line, the trailer) to less than the head
// limit, a body to kMaxBodySize.
class HttpRequestReader {
 public:
  enum class Step {
    // ReadBuffer() wants the peer's next bytes.
    kNeedBytes,
    // The head of the next request is complete (head()); its body is unread.
    kHead,
    // A whole request is ready for TakeRequest().
    kRequest,
    // The bytes cannot be read on: TakeRefusal() answers them, and the
    // connection must close after it.
    kRefusal,
  };

  static constexpr size_t kMaxBodySize = 104857600;
  static constexpr char kBodyTooBigMessage[] = "request content-length too big or unknown.";
  // The request line and header fields together. Browsers send a few
  // kilobytes; the bound keeps a hostile page from growing the process.
  static constexpr size_t kMaxHeadSize = 1024 * 1024;
  // Far longer than the path of any command.
  static constexpr size_t kMaxTargetSize = 64 * 1024;

  explicit HttpRequestReader(const IPEndPoint& peer);
  HttpRequestReader(const HttpRequestReader&) = delete;
  HttpRequestReader& operator=(const HttpRequestReader&) = delete;
  ~HttpRequestReader();

  // Bounds the head of the requests begun from now on (never above
  // kMaxHeadSize).
  void set_head_limit(size_t size) { head_limit_ = std::min(size, kMaxHeadSize); }

  // Reads on from what is buffered, beginning a new request after the last
  // one taken. Each head is reported once, as kHead, before its body is read.
  Step Advance();
  std::span<char> ReadBuffer();
  void Commit(size_t size);

  // Valid from kHead until the request is taken.
  const HttpServerRequestInfo& head() const;
  // After kRequest. `keep_alive` is false when the request is the last the
  // client sends on the connection (HTTP/1.0 without keep-alive, or
  // "Connection: close").
  HttpServerRequestInfo TakeRequest(bool* keep_alive);
  // After kRefusal: a whole response that closes the connection.
  std::string TakeRefusal();
  // Frees the buffers and reads nothing more.
  void Stop();

  // The bytes held for requests not yet taken, and the capacity behind them.
  size_t buffered_size() const { return buffered_end_ - buffered_begin_; }
  size_t buffer_capacity() const { return buffer_.capacity(); }

 private:
  class Parser;

  void StartRequest();
  Step ParseHeadAndChunks();
  Step StartKnownLengthBody();
  Step Refuse(std::string response);
  std::string_view buffered() const { return std::string_view(buffer_).substr(buffered_begin_, buffered_size()); }
  void Consume(size_t size) { buffered_begin_ += size; }

  const IPEndPoint peer_;
  size_t head_limit_ = kMaxHeadSize;
  // Bytes read and not yet parsed are buffer_[buffered_begin_, buffered_end_).
  std::string buffer_;
  size_t buffered_begin_ = 0;
  size_t buffered_end_ = 0;
  std::unique_ptr<Parser> parser_;
  // What the parser has taken of the current request's head.
  size_t head_size_ = 0;
  bool head_reported_ = false;
  // Of a body of known length, read straight into the request: its length
  // and how much of it has arrived.
  bool reading_known_length_body_ = false;
  size_t body_size_ = 0;
  size_t body_received_ = 0;
  std::optional<std::string> refusal_;
  bool stopped_ = false;
};

// The answer to a request that cannot be read on; the connection closes
// after it.
std::string ClosingResponse(int status_code, const std::string& message);

// Reads one request from the start of `bytes` with the reader and the bounds
// of a connection, without a socket, so that hostile bytes can be put through
// it directly. Nothing when `bytes` hold no complete, valid request.
std::optional<HttpServerRequestInfo> ParseHttpRequest(std::string_view bytes);

}  // namespace ostrel::net

#endif  // OSTREL_NET_SERVER_HTTP_REQUEST_READER_H_
