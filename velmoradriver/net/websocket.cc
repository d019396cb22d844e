/*
 * Drives one client connection from name resolution through the HTTP upgrade to frame traffic, by
 * way of completion callbacks. A finished TCP connect sends the upgrade request and starts the
 * read loop; the bytes read go to the handshake check until it succeeds and to the frame parser
 * after that. Outgoing data passes through one write in flight plus a string of pending bytes.
 * Once there is a socket, its failures and those of the handshake or the framing end in
 * CloseWithError. The connect callback and the listener may destroy the object, so code that
 * carries on after them tests a weak pointer first.
 */
#include "velmoradriver/net/websocket.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrel/base/bind.h"
#include "ostrel/base/json/json_writer.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/logging.h"
#include "ostrel/base/strings/base64.h"
#include "ostrel/base/strings/string_printf.h"
#include "ostrel/base/system/rand_util.h"
#include "ostrel/crypto/sha1.h"
#include "ostrel/net/base/address_list.h"
#include "ostrel/net/base/http_response_headers.h"
#include "ostrel/net/base/http_util.h"
#include "ostrel/net/base/ip_address.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/base/net_errors.h"
#include "velmoradriver/net/websocket_listener.h"

namespace net = ostrel::net;

namespace {

// Fixed by RFC 6455: both ends append it to the key before hashing, so a different value would
// make the accept check fail.
constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kSecKeyBytes = 16;
// A frame's announced length is reserved at once, so that its payload is not
// moved as it grows; beyond this the string grows as the bytes arrive.
constexpr uint64_t kMaxPayloadReservation = 128 << 20;

std::string AddressesToJson(const net::AddressList& addresses) {
  ostrel::ListValue list;
  for (const net::IPEndPoint& endpoint : addresses) list.AppendString(endpoint.ToStringWithoutPort());
  std::string json;
  ostrel::JsonWriter::Write(list, &json);
  return json;
}

// The end points to try for `url`, or nullopt when its host cannot be
// resolved. Only IPv4 is asked of the resolver; "localhost" also gets the
// IPv6 loopback, as a browser may listen on either.
std::optional<net::AddressList> ResolveUrl(const ostrel::Url& url) {
  // The range check keeps the casts to uint16_t below from cutting off bits.
  const int port = url.EffectivePort();
  if (port < 0 || port > 65535) return std::nullopt;
  const std::string host = url.HostNoBrackets();
  // A literal address skips the resolver, which is why an IPv6 literal works although only IPv4 is
  // asked for below.
  if (url.HostIsIPAddress()) {
    std::optional<net::IPAddress> address = net::IPAddress::FromIPLiteral(host);
    if (!address) return std::nullopt;
    return net::AddressList(net::IPEndPoint(*address, static_cast<uint16_t>(port)));
  }
  net::AddressList addresses;
  net::HostResolveOptions options;
  options.family = net::AddressFamily::kIPv4;
  if (net::ResolveHost(host, static_cast<uint16_t>(port), options, &addresses) != net::OK || addresses.empty())
    return std::nullopt;
  LOG(INFO) << "resolved " << host << " to " << AddressesToJson(addresses);
  if (host == "localhost") {
    addresses.insert_front(net::IPEndPoint(net::IPAddress::IPv6Localhost(), static_cast<uint16_t>(port)));
    addresses.insert_front(net::IPEndPoint(net::IPAddress::IPv4Localhost(), static_cast<uint16_t>(port)));
    addresses.Deduplicate();
  }
  return addresses;
}

}  // namespace

WebSocket::WebSocket(const ostrel::Url& url, WebSocketListener* listener, size_t read_buffer_size)
    : url_(url), listener_(listener), read_buffer_(std::make_shared<net::IOBuffer>(read_buffer_size)) {}

// Members are destroyed in reverse order of declaration, so weak_factory_ goes first and its weak
// pointers are already invalid when socket_ is torn down.
WebSocket::~WebSocket() = default;

void WebSocket::Connect(net::CompletionOnceCallback callback) {
  CHECK_EQ(state_, INITIALIZED);
  // A failure here reaches the callback before Connect returns and leaves the state at
  // INITIALIZED, with no socket made.
  std::optional<net::AddressList> addresses = ResolveUrl(url_);
  if (!addresses) {
    std::move(callback).Run(net::ERR_ADDRESS_UNREACHABLE);
    return;
  }
  socket_ = std::make_unique<net::TCPClientSocket>(std::move(*addresses));
  state_ = CONNECTING;
  // Stored before the socket connects, because a result that is there at once goes straight to
  // OnSocketConnect, which may need to run it.
  connect_callback_ = std::move(callback);
  int code = socket_->Connect(ostrel::BindOnce(&WebSocket::OnSocketConnect, weak_factory_.GetWeakPtr()));
  VLOG(4) << "WebSocket::Connect code=" << net::ErrorToShortString(code);
  if (code != net::ERR_IO_PENDING) OnSocketConnect(code);
}

bool WebSocket::Send(const std::string& message) {
  // Sizes only: the DevTools traffic lines already show the messages, with
  // their secrets hidden.
  VLOG(4) << "WebSocket::Send " << message.size() << " bytes";
  if (state_ != OPEN) return false;
  net::WebSocketFrameHeader header;
  header.final = true;
  header.opcode = net::WebSocketFrameHeader::kOpCodeText;
  header.masked = true;
  header.masking_key = net::GenerateWebSocketMaskingKey();
  header.payload_length = message.size();
  std::string frame;
  frame.reserve(net::GetWebSocketFrameHeaderSize(header) + message.size());
  net::WriteWebSocketFrameHeader(header, &frame);
  const size_t payload_start = frame.size();
  frame += message;
  // Only the payload is masked, in place; the header has to stay readable. The offset is 0 because
  // the frame carries its payload from the first byte.
  net::MaskWebSocketFramePayload(header.masking_key, 0, frame.data() + payload_start, message.size());
  Write(std::move(frame));
  // True means accepted for sending, not delivered. If the write fails, the listener hears of it
  // through OnClose.
  return true;
}

void WebSocket::OnSocketConnect(int code) {
  VLOG(4) << "WebSocket::OnSocketConnect code=" << net::ErrorToShortString(code);
  if (code != net::OK) {
    VLOG(1) << "failed to connect to " << url_.HostNoBrackets() << " (error " << code << ")";
    CloseWithError(code);
    return;
  }
  // Kept until the reply arrives, whose accept value is checked against it.
  sec_key_ = ostrel::Base64Encode(ostrel::RandBytesAsString(kSecKeyBytes));
  std::string handshake = ostrel::StringPrintf(
      "GET %s HTTP/1.1\r\n"
      "Host: %s\r\n"
      "Upgrade: websocket\r\n"
      "Connection: Upgrade\r\n"
      "Sec-WebSocket-Key: %s\r\n"
      "Sec-WebSocket-Version: 13\r\n"
      "Pragma: no-cache\r\n"
      "Cache-Control: no-cache\r\n"
      "\r\n",
      url_.path().c_str(), url_.host().c_str(), sec_key_.c_str());
  VLOG(4) << "WebSocket::OnSocketConnect handshake\n" << handshake;
  // A write that fails at once runs the connect callback, which may destroy this object. So `weak`
  // has to be tested before state_ is read.
  ostrel::WeakPtr<WebSocket> weak = weak_factory_.GetWeakPtr();
  Write(std::move(handshake));
  if (weak && state_ != CLOSED) ReadLoop();
}

// Keeps a single write in flight. Data that comes in meanwhile is joined in pending_write_ and
// goes out in order, as one buffer, when the current one is drained.
void WebSocket::Write(std::string data) {
  if (pending_write_.empty())
    pending_write_ = std::move(data);
  else
    pending_write_ += data;
  // Bytes left in the write buffer mean a write is in flight; its completion
  // carries on with the pending bytes.
  if (!write_buffer_ || write_buffer_->BytesRemaining() == 0) ContinueWriting();
}

// Loops because a write may take only part of the buffer: if 4 of 10 bytes are taken, the next
// round offers the other 6. The pending bytes are picked up only when nothing remains.
void WebSocket::ContinueWriting() {
  while (true) {
    if (!write_buffer_ || write_buffer_->BytesRemaining() == 0) {
      if (pending_write_.empty()) return;
      // Read beforehand, as the move below may be evaluated before the size argument.
      const size_t size = pending_write_.size();
      write_buffer_ = std::make_shared<net::DrainableIOBuffer>(
          std::make_shared<net::StringIOBuffer>(std::move(pending_write_)), size);
      // A moved-from string has unspecified contents, while the empty() tests here and in Write
      // rely on it being empty.
      pending_write_.clear();
    }
    int code = socket_->Write(write_buffer_, static_cast<int>(write_buffer_->BytesRemaining()),
                              ostrel::BindOnce(&WebSocket::OnWriteDone, weak_factory_.GetWeakPtr()));
    // After a false result this object may be gone, so no member is touched. A pending write
    // resumes in OnWriteDone.
    if (code == net::ERR_IO_PENDING || !HandleWriteResult(code)) return;
  }
}

// The connection is checked before the code, so even a write that reports bytes taken counts as
// failed once the socket is disconnected.
bool WebSocket::HandleWriteResult(int code) {
  if (!socket_->IsConnected()) {
    CloseWithError(net::ERR_FAILED);
    return false;
  }
  if (code < 0) {
    CloseWithError(code);
    return false;
  }
  write_buffer_->DidConsume(static_cast<size_t>(code));
  return true;
}

void WebSocket::OnWriteDone(int code) {
  if (HandleWriteResult(code)) ContinueWriting();
}

// Handles reads that complete at once in a loop instead of by recursion, passing false for
// `read_again`. A pending read gets true, so that its completion starts the loop again.
void WebSocket::ReadLoop() {
  ostrel::WeakPtr<WebSocket> weak = weak_factory_.GetWeakPtr();
  while (state_ != CLOSED) {
    int code = socket_->Read(read_buffer_, static_cast<int>(read_buffer_->size()),
                             ostrel::BindOnce(&WebSocket::OnRead, weak, true));
    if (code == net::ERR_IO_PENDING) return;
    OnRead(false, code);
    // Must come before the loop condition, which reads state_ from an object that OnRead may have
    // destroyed.
    if (!weak) return;
  }
}

void WebSocket::OnRead(bool read_again, int code) {
  if (code <= 0) {
    VLOG(4) << "WebSocket::OnRead error " << net::ErrorToShortString(code);
    // Zero is the end of the stream, but it also equals net::OK; passed on unchanged, it would
    // tell a waiting connect callback that it had succeeded.
    CloseWithError(code == 0 ? net::ERR_FAILED : code);
    return;
  }
  ostrel::WeakPtr<WebSocket> weak = weak_factory_.GetWeakPtr();
  // Kept alive here: the buffer may be replaced below while its bytes are
  // still being decoded.
  const std::shared_ptr<net::IOBuffer> buffer = read_buffer_;
  const size_t size = static_cast<size_t>(code);
  // From 4096 bytes, eight full reads lead to the limit of 2^20. Later full reads keep the buffer
  // they have.
  if (size == buffer->size() && size < kMaxReadBufferSize)
    read_buffer_ = std::make_shared<net::IOBuffer>(std::min(size * 2, kMaxReadBufferSize));
  if (state_ == CONNECTING)
    OnReadDuringHandshake(buffer->data(), size);
  else if (state_ == OPEN)
    OnReadDuringOpen(buffer->data(), size);
  if (weak && read_again && state_ != CLOSED) ReadLoop();
}

void WebSocket::OnReadDuringHandshake(const char* data, size_t size) {
  VLOG(4) << "WebSocket::OnReadDuringHandshake\n" << std::string_view(data, size);
  const size_t searched = handshake_response_.size();
  handshake_response_.append(data, size);
  const int64_t headers_end = net::LocateEndOfHeaders(handshake_response_, searched);
  // The head is still incomplete: the state stays CONNECTING and the next read appends to what is
  // stored.
  if (headers_end < 0) return;

  // The hash covers the Base64 text of the key, not its 16 raw bytes. The 20-byte digest becomes
  // 28 characters.
  const std::string expected_accept = ostrel::Base64Encode(ostrel::crypto::SHA1HashString(sec_key_ + kWebSocketGuid));
  net::HttpResponseHeaders headers(std::string_view(handshake_response_).substr(0, headers_end));
  if (headers.response_code() != 101 || !headers.HasHeaderValue("Upgrade", "WebSocket") ||
      !headers.HasHeaderValue("Connection", "Upgrade") ||
      !headers.HasHeaderValue("Sec-WebSocket-Accept", expected_accept)) {
    CloseWithError(net::ERR_FAILED);
    return;
  }
  // Frames may follow the reply in the same read.
  const std::string frame_bytes = handshake_response_.substr(headers_end);
  handshake_response_.clear();
  sec_key_.clear();
  // Set before the callback runs, so that the callback may already call Send.
  state_ = OPEN;
  ostrel::WeakPtr<WebSocket> weak = weak_factory_.GetWeakPtr();
  std::move(connect_callback_).Run(net::OK);
  if (weak && !frame_bytes.empty()) OnReadDuringOpen(frame_bytes.data(), frame_bytes.size());
}

// Gathers the chunks of a frame in next_message_. A chunk with a header starts a frame and
// final_chunk ends it; a frame cut off by the end of a read carries on in the next call through
// the members.
void WebSocket::OnReadDuringOpen(const char* data, size_t size) {
  std::vector<net::WebSocketFrameChunk> chunks;
  // The frames completed before a framing error are still delivered.
  const bool framing_ok = parser_.Decode(std::string_view(data, size), &chunks);
  ostrel::WeakPtr<WebSocket> weak = weak_factory_.GetWeakPtr();
  for (const net::WebSocketFrameChunk& chunk : chunks) {
    if (chunk.header) {
      current_frame_masked_ = chunk.header->masked;
      current_masking_key_ = chunk.header->masking_key;
      next_message_.reserve(static_cast<size_t>(std::min(chunk.header->payload_length, kMaxPayloadReservation)));
    }
    const size_t part_start = next_message_.size();
    next_message_.append(chunk.payload);
    // The 4-byte key repeats over the whole frame, so a chunk has to start at its offset in the
    // frame: after 3 earlier bytes, its first byte takes key byte 3. The count is therefore raised
    // only afterwards.
    if (current_frame_masked_)
      net::MaskWebSocketFramePayload(current_masking_key_, bytes_received_, next_message_.data() + part_start,
                                     chunk.payload.size());
    bytes_received_ += chunk.payload.size();
    if (!chunk.final_chunk) continue;
    VLOG(4) << "WebSocket::OnReadDuringOpen " << next_message_.size() << " bytes";
    // The state for the next frame is reset before the listener runs, since this object may not
    // exist afterwards.
    std::string message = std::move(next_message_);
    next_message_.clear();
    bytes_received_ = 0;
    listener_->OnMessageReceived(std::move(message));
    if (!weak || state_ == CLOSED) return;
  }
  if (!framing_ok) CloseWithError(net::ERR_FAILED);
}

// Reports the end at most once. A connect callback still held means the handshake never completed,
// so it gets the code; otherwise OnClose is called, and only if the socket was open. In a repeated
// call old_state is CLOSED and no callback is left, so nobody is told again.
void WebSocket::CloseWithError(int code) {
  if (socket_) socket_->Disconnect();
  const State old_state = state_;
  state_ = CLOSED;
  // Last, as either call may destroy this object.
  if (connect_callback_)
    std::move(connect_callback_).Run(code);
  else if (old_state == OPEN)
    listener_->OnClose();
}
