/*
 * Runs a small TCP server that plays one script per connection, for tests of HTTP and WebSocket
 * clients. An accept thread takes connections and gives each its own thread, which reads the
 * request head and then hands a Connection to the script. The free functions build the frames and
 * the handshake value that scripts send. Destruction sets a shared stop flag, wakes held scripts
 * and waits for all threads, so each script must be able to end by then.
 */
#include "velmoradriver/net/test_scripted_server.h"

#include <utility>

#include "ostrel/base/strings/base64.h"
#include "ostrel/crypto/sha1.h"
#include "ostrel/net/base/ip_endpoint.h"

namespace net = ostrel::net;

namespace {

// The leading line break makes the name match only at the start of a header line. The match is
// case-sensitive and expects one space after the colon. A missing header gives an empty string.
std::string HeaderValue(const std::string& request, std::string_view name) {
  const std::string prefix = "\r\n" + std::string(name) + ": ";
  const size_t start = request.find(prefix);
  if (start == std::string::npos) return std::string();
  const size_t value_start = start + prefix.size();
  return request.substr(value_start, request.find("\r\n", value_start) - value_start);
}

// Bytes 0x01 0x2C give 1 * 256 + 44 = 300. The cast to uint8_t stops bytes of 0x80 and above from
// being sign-extended where char is signed. At most eight bytes fit.
uint64_t BigEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (char byte : bytes) value = (value << 8) | static_cast<uint8_t>(byte);
  return value;
}

}  // namespace

ScriptedServer::Connection::Connection(net::BlockingSocket socket, std::string request, ScriptedServer* server)
    : socket_(std::move(socket)), request_(std::move(request)), server_(server) {}

bool ScriptedServer::Connection::Send(std::string_view bytes) { return socket_.SendAll(bytes); }

std::string ScriptedServer::Connection::AcceptReply() const {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         WebSocketAcceptFor(HeaderValue(request_, "Sec-WebSocket-Key")) + "\r\n\r\n";
}

// Reads one frame, or gives nullopt if the connection ends partway through it. The first header
// byte is not examined, so control frames and fragments come back like any other frame.
std::optional<ScriptedServer::ClientFrame> ScriptedServer::Connection::ReadFrame() {
  std::string head = socket_.ReadExactly(2);
  if (head.size() != 2) return std::nullopt;
  const uint8_t length_code = static_cast<uint8_t>(head[1]) & net::WebSocketFrameHeader::kPayloadLengthMask;
  // A masked payload of 300 bytes has length code 126, so two length bytes and the four-byte key
  // follow, and header_size is 2 + 6 = 8. Code 127 means eight length bytes, and smaller codes are
  // the length itself.
  const size_t extended = length_code == 126 ? 2 : length_code == 127 ? 8 : 0;
  const bool masked = static_cast<uint8_t>(head[1]) & net::WebSocketFrameHeader::kMaskBit;
  const std::string rest = socket_.ReadExactly(extended + (masked ? net::WebSocketMaskingKey::kSize : 0));
  if (rest.size() != extended + (masked ? net::WebSocketMaskingKey::kSize : 0)) return std::nullopt;
  const uint64_t length = extended ? BigEndian(std::string_view(rest).substr(0, extended)) : length_code;
  ClientFrame frame;
  frame.header_size = head.size() + rest.size();
  frame.payload = socket_.ReadExactly(length);
  if (frame.payload.size() != length) return std::nullopt;
  if (masked) {
    net::WebSocketMaskingKey key;
    for (size_t i = 0; i < key.kSize; ++i) key.key[i] = static_cast<uint8_t>(rest[extended + i]);
    // Masking is an XOR with the key, so applying it again restores the payload.
    net::MaskWebSocketFramePayload(key, 0, frame.payload.data(), frame.payload.size());
  }
  return frame;
}

bool ScriptedServer::Connection::WaitForClientClose() { return socket_.PeerClosed(); }

void ScriptedServer::Connection::HoldUntilStopped() {
  std::unique_lock<std::mutex> lock(server_->mutex_);
  // The predicate also covers a stop that came before this wait began, when the notification has
  // already passed.
  server_->stopped_changed_.wait(lock, [this] { return server_->stopped_; });
}

void ScriptedServer::Connection::Close() { socket_.Close(); }

// The accept thread starts during construction, so the members that AcceptLoop uses must be
// initialised before it.
ScriptedServer::ScriptedServer(const net::IPAddress& address, std::vector<Script> scripts)
    : listener_(address), scripts_(std::move(scripts)), accept_thread_(&ScriptedServer::AcceptLoop, this) {}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  stopped_changed_.notify_all();
  // Wakes the blocked accept.
  net::BlockingSocket::Connect(listener_.address());
  // Only the accept thread adds to connection_threads_, so once it has ended the list can be
  // walked without a lock.
  accept_thread_.join();
  for (std::thread& thread : connection_threads_) thread.join();
}

// The path is appended as given, and an IPv6 host must come with its brackets, as in "[::1]".
ostrel::Url ScriptedServer::Url(std::string_view scheme, std::string_view host, std::string_view path) const {
  return ostrel::Url(std::string(scheme) + "://" + std::string(host) + ":" + std::to_string(port()) +
                     std::string(path));
}

void ScriptedServer::AcceptLoop() {
  while (true) {
    net::BlockingSocket socket = listener_.Accept();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked before the connection is counted, so the destructor's wake-up connection runs no
      // script and does not show in connection_count_.
      if (stopped_) return;
    }
    if (!socket.valid()) continue;
    const int index = connection_count_++;
    // Connections beyond the list reuse the last script: with two scripts, connections 0, 1, 2 and
    // 3 get scripts 0, 1, 1 and 1. The list needs at least one entry.
    const Script& script = scripts_[std::min<size_t>(index, scripts_.size() - 1)];
    connection_threads_.emplace_back([this, &script, socket = std::move(socket)]() mutable {
      std::string request = socket.ReadUntil("\r\n\r\n");
      Connection connection(std::move(socket), std::move(request), this);
      script(connection);
    });
  }
}

// Without a key the frame is unmasked, which is what a WebSocket client expects from a server.
// With a key, only the bytes from payload_start on are masked, since the header must stay
// readable.
std::string ServerFrame(std::string_view payload, bool final, net::WebSocketFrameHeader::OpCode opcode,
                        std::optional<net::WebSocketMaskingKey> masking_key) {
  net::WebSocketFrameHeader header;
  header.final = final;
  header.opcode = opcode;
  header.masked = masking_key.has_value();
  if (masking_key) header.masking_key = *masking_key;
  header.payload_length = payload.size();
  std::string frame;
  net::WriteWebSocketFrameHeader(header, &frame);
  const size_t payload_start = frame.size();
  frame.append(payload);
  if (masking_key) net::MaskWebSocketFramePayload(*masking_key, 0, frame.data() + payload_start, payload.size());
  return frame;
}

// The client computes the same value from the key it sent and refuses the handshake if the two
// differ.
std::string WebSocketAcceptFor(std::string_view key) {
  return ostrel::Base64Encode(
      ostrel::crypto::SHA1HashString(std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
}
