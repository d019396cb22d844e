#ifndef OSTREL_NET_BASE_WEBSOCKET_FRAME_H_
#define OSTREL_NET_BASE_WEBSOCKET_FRAME_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::net {

// RFC 6455 frame layout.
struct WebSocketMaskingKey {
  static constexpr size_t kSize = 4;
  std::array<uint8_t, kSize> key{};
};

struct WebSocketFrameHeader {
  using OpCode = uint8_t;
  static constexpr OpCode kOpCodeContinuation = 0x0;
  static constexpr OpCode kOpCodeText = 0x1;
  static constexpr OpCode kOpCodeBinary = 0x2;
  static constexpr OpCode kOpCodeClose = 0x8;
  static constexpr OpCode kOpCodePing = 0x9;
  static constexpr OpCode kOpCodePong = 0xA;

  // Bits of the first two header bytes.
  static constexpr uint8_t kFinalBit = 0x80;
  static constexpr uint8_t kReserved1Bit = 0x40;
  static constexpr uint8_t kReserved2Bit = 0x20;
  static constexpr uint8_t kReserved3Bit = 0x10;
  static constexpr uint8_t kOpCodeMask = 0x0F;
  static constexpr uint8_t kMaskBit = 0x80;
  static constexpr uint8_t kPayloadLengthMask = 0x7F;
  // Payload length codes that announce a 16-bit or 64-bit length.
  static constexpr uint8_t kPayloadLength16Bits = 126;
  static constexpr uint8_t kPayloadLength64Bits = 127;

  static constexpr size_t kBaseHeaderSize = 2;
  static constexpr uint64_t kMaxPayloadLengthIn7Bits = 125;
  static constexpr uint64_t kMaxPayloadLengthIn16Bits = 0xFFFF;
  static constexpr uint64_t kMaxControlFramePayloadLength = 125;

  static bool IsKnownDataOpCode(OpCode opcode) { return opcode <= kOpCodeBinary; }
  static bool IsKnownControlOpCode(OpCode opcode) { return opcode >= kOpCodeClose && opcode <= kOpCodePong; }

  bool final = false;
  bool reserved1 = false;
  bool reserved2 = false;
  bool reserved3 = false;
  OpCode opcode = kOpCodeContinuation;
  bool masked = false;
  WebSocketMaskingKey masking_key;  // meaningful only when masked
  uint64_t payload_length = 0;
};

// The encoded size of the header: 2 bytes, 2 or 8 more for longer payloads,
// 4 more for the masking key.
size_t GetWebSocketFrameHeaderSize(const WebSocketFrameHeader& header);

// Appends the encoded header (with the header's masking key when it is
// masked) to *out, using the shortest length encoding.
void WriteWebSocketFrameHeader(const WebSocketFrameHeader& header, std::string* out);

// XORs data with the key in place. frame_offset is the position of data[0]
// in the frame's payload, so a payload can be masked in pieces.
void MaskWebSocketFramePayload(const WebSocketMaskingKey& key, uint64_t frame_offset, char* data, size_t size);

// A fresh key from the system's cryptographic random source; RFC 6455 wants
// keys that an attacker cannot predict.
WebSocketMaskingKey GenerateWebSocketMaskingKey();

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_WEBSOCKET_FRAME_H_
