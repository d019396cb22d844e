/*
 * Turns a byte stream into frame chunks with a small state machine that lives across calls. Decode
 * alternates between ConsumeHeader, which gathers header bytes until ParseHeader can judge them,
 * and handing out payload as views of the caller's data. Header bytes are copied into a buffer, so
 * a header may be split anywhere between reads, while payload is not copied. A refused header sets
 * failed_, which is not cleared again.
 */
#include "ostrel/net/base/websocket_frame_parser.h"

#include <algorithm>

namespace ostrel::net {
namespace {

size_t ExtendedLengthSize(uint8_t second_byte) {
  switch (second_byte & WebSocketFrameHeader::kPayloadLengthMask) {
    case WebSocketFrameHeader::kPayloadLength16Bits:
      return 2;
    case WebSocketFrameHeader::kPayloadLength64Bits:
      return 8;
    default:
      return 0;
  }
}

// The whole header size, known once its first two bytes are in.
size_t HeaderSize(uint8_t second_byte) {
  // A second byte of 0xFE has the mask bit and length code 126, which gives 2 + 2 + 4 = 8 bytes.
  return WebSocketFrameHeader::kBaseHeaderSize + ExtendedLengthSize(second_byte) +
         ((second_byte & WebSocketFrameHeader::kMaskBit) ? WebSocketMaskingKey::kSize : 0);
}

}  // namespace

bool WebSocketFrameParser::Decode(std::string_view data, std::vector<WebSocketFrameChunk>* chunks) {
  if (failed_) return false;
  size_t position = 0;
  while (true) {
    if (!in_payload_) {
      // ConsumeHeader returns false both when the data runs out and when the header is refused;
      // failed_ tells the two apart. Running out between frames is the normal end of a call.
      if (!ConsumeHeader(data, &position)) return !failed_;
    }
    const uint64_t remaining = current_header_.payload_length - payload_received_;
    // The minimum is taken in 64 bits, so the cast narrows a value no larger than what is left of
    // this read.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, data.size() - position));
    // Nothing new to report: the payload continues in a later read.
    if (take == 0 && remaining != 0 && header_reported_) return true;

    WebSocketFrameChunk chunk;
    if (!header_reported_) chunk.header = current_header_;
    chunk.payload = data.substr(position, take);
    // An empty frame has take and remaining both 0, so the chunk with its header is also its last.
    chunk.final_chunk = take == remaining;
    chunks->push_back(chunk);

    header_reported_ = true;
    position += take;
    payload_received_ += take;
    if (chunk.final_chunk) in_payload_ = false;
  }
}

bool WebSocketFrameParser::ConsumeHeader(std::string_view data, size_t* position) {
  while (true) {
    // Worked out anew on each pass: two bytes are needed until the second one is in, and that byte
    // then tells the full size.
    const size_t needed = header_buffer_.size() < WebSocketFrameHeader::kBaseHeaderSize
                              ? WebSocketFrameHeader::kBaseHeaderSize
                              : HeaderSize(static_cast<uint8_t>(header_buffer_[1]));
    if (header_buffer_.size() == needed) break;
    const size_t take = std::min(needed - header_buffer_.size(), data.size() - *position);
    if (take == 0) return false;
    header_buffer_.append(data.substr(*position, take));
    *position += take;
  }
  if (!ParseHeader()) {
    failed_ = true;
    return false;
  }
  // Clears what belonged to the previous frame, so that the next chunk carries the new header and
  // counting starts at 0.
  header_buffer_.clear();
  in_payload_ = true;
  header_reported_ = false;
  payload_received_ = 0;
  return true;
}

bool WebSocketFrameParser::ParseHeader() {
  const auto byte = [this](size_t i) { return static_cast<uint8_t>(header_buffer_[i]); };
  WebSocketFrameHeader header;
  header.final = byte(0) & WebSocketFrameHeader::kFinalBit;
  header.reserved1 = byte(0) & WebSocketFrameHeader::kReserved1Bit;
  header.reserved2 = byte(0) & WebSocketFrameHeader::kReserved2Bit;
  header.reserved3 = byte(0) & WebSocketFrameHeader::kReserved3Bit;
  header.opcode = byte(0) & WebSocketFrameHeader::kOpCodeMask;
  header.masked = byte(1) & WebSocketFrameHeader::kMaskBit;

  size_t position = WebSocketFrameHeader::kBaseHeaderSize;
  const size_t extended = ExtendedLengthSize(byte(1));
  if (extended == 0) {
    header.payload_length = byte(1) & WebSocketFrameHeader::kPayloadLengthMask;
  } else {
    // The length is big-endian: the bytes 0x01 0x00 give (0x01 << 8) | 0x00 = 256.
    for (size_t i = 0; i < extended; ++i) header.payload_length = (header.payload_length << 8) | byte(position + i);
    position += extended;
  }
  if (header.masked)
    std::copy_n(header_buffer_.begin() + position, WebSocketMaskingKey::kSize, header.masking_key.key.begin());

  if (header.reserved1 || header.reserved2 || header.reserved3) return false;
  if (header.payload_length >> 63) return false;
  if (WebSocketFrameHeader::IsKnownControlOpCode(header.opcode)) {
    if (!header.final || header.payload_length > WebSocketFrameHeader::kMaxControlFramePayloadLength) return false;
  } else if (!WebSocketFrameHeader::IsKnownDataOpCode(header.opcode)) {
    // Opcodes 0x3 to 0x7 and 0xB to 0xF end here.
    return false;
  }
  current_header_ = header;
  return true;
}

}  // namespace ostrel::net
