#include "ostrel/net/base/websocket_frame.h"

#include <algorithm>
#include <array>
#include <cstring>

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
  // Every command is masked whole, some of them tens of KB, so the key is
  // applied eight bytes at a time: the key rotated to this offset, twice over.
  constexpr size_t kKeySize = WebSocketMaskingKey::kSize;
  std::array<uint8_t, 2 * kKeySize> pattern;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = key.key[(frame_offset + i) % kKeySize];
  uint64_t word_mask;
  std::memcpy(&word_mask, pattern.data(), sizeof(word_mask));
  size_t i = 0;
  for (; i + sizeof(word_mask) <= size; i += sizeof(word_mask)) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof(word));
    word ^= word_mask;
    std::memcpy(data + i, &word, sizeof(word));
  }
  for (; i < size; ++i) data[i] = static_cast<char>(data[i] ^ pattern[i % kKeySize]);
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
