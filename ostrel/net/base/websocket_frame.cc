#include "ostrel/net/base/websocket_frame.h"

#include <algorithm>
#include <array>

#include "ostrel/base/system/rand_util.h"

namespace ostrel::net {
namespace {

void AppendBigEndian(uint64_t value, size_t bytes, std::string* out) {
  for (size_t i = bytes; i > 0; --i) out->push_back(static_cast<char>((value >> (8 * (i - 1))) & 0xFF));
}

}  // namespace

size_t GetWebSocketFrameHeaderSize(const WebSocketFrameHeader& header) {
  size_t size = WebSocketFrameHeader::kBaseHeaderSize;
  if (header.payload_length > WebSocketFrameHeader::kMaxPayloadLengthIn16Bits) {
    size += 8;
  } else if (header.payload_length > WebSocketFrameHeader::kMaxPayloadLengthIn7Bits) {
    size += 2;
  }
  if (header.masked) size += WebSocketMaskingKey::kSize;
  return size;
}

void WriteWebSocketFrameHeader(const WebSocketFrameHeader& header, std::string* out) {
  uint8_t first = header.opcode & WebSocketFrameHeader::kOpCodeMask;
  if (header.final) first |= WebSocketFrameHeader::kFinalBit;
  if (header.reserved1) first |= WebSocketFrameHeader::kReserved1Bit;
  if (header.reserved2) first |= WebSocketFrameHeader::kReserved2Bit;
  if (header.reserved3) first |= WebSocketFrameHeader::kReserved3Bit;
  out->push_back(static_cast<char>(first));

  const uint8_t mask = header.masked ? WebSocketFrameHeader::kMaskBit : 0;
  if (header.payload_length > WebSocketFrameHeader::kMaxPayloadLengthIn16Bits) {
    out->push_back(static_cast<char>(mask | WebSocketFrameHeader::kPayloadLength64Bits));
    AppendBigEndian(header.payload_length, 8, out);
  } else if (header.payload_length > WebSocketFrameHeader::kMaxPayloadLengthIn7Bits) {
    out->push_back(static_cast<char>(mask | WebSocketFrameHeader::kPayloadLength16Bits));
    AppendBigEndian(header.payload_length, 2, out);
  } else {
    out->push_back(static_cast<char>(mask | header.payload_length));
  }
  if (header.masked) out->append(header.masking_key.key.begin(), header.masking_key.key.end());
}

void MaskWebSocketFramePayload(const WebSocketMaskingKey& key, uint64_t frame_offset, char* data, size_t size) {
  size_t key_index = frame_offset % WebSocketMaskingKey::kSize;
  for (size_t i = 0; i < size; ++i) {
    data[i] = static_cast<char>(data[i] ^ key.key[key_index]);
    key_index = (key_index + 1) % WebSocketMaskingKey::kSize;
  }
}

WebSocketMaskingKey GenerateWebSocketMaskingKey() {
  // A call into the generator for every frame's four bytes is a visible share
  // of a round trip's CPU, so each thread draws a block at a time and hands it
  // out four bytes apiece.
  struct RandomBlock {
    std::array<uint8_t, 4096> bytes;
    size_t used = sizeof(bytes);
  };
  thread_local RandomBlock block;
  static_assert(sizeof(block.bytes) % WebSocketMaskingKey::kSize == 0);
  if (block.used == block.bytes.size()) {
    RandBytes(block.bytes.data(), block.bytes.size());
    block.used = 0;
  }
  WebSocketMaskingKey key;
  std::copy_n(block.bytes.begin() + block.used, key.key.size(), key.key.begin());
  block.used += key.key.size();
  return key;
}

}  // namespace ostrel::net
