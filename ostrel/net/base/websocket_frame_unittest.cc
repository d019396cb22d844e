/*
 * Checks the header writer against exact bytes, the masking function against a plain byte-by-byte
 * calculation, and the key generator for repeats. The header tests also compare
 * GetWebSocketFrameHeaderSize with what was written, since the two work out the length encoding
 * separately.
 */
#include "ostrel/net/base/websocket_frame.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

WebSocketFrameHeader TextHeader(uint64_t length) {
  WebSocketFrameHeader header;
  header.final = true;
  header.opcode = WebSocketFrameHeader::kOpCodeText;
  header.payload_length = length;
  return header;
}

TEST(WebSocketFrameTest, WritesHeadersWithEachLengthEncoding) {
  // Covers both sides of each encoding limit. The last row has a different value in each length
  // byte, so a wrong byte order shows.
  struct {
    uint64_t length;
    std::string bytes;
  } cases[] = {
      {0, std::string("\x81\x00", 2)},
      {125, "\x81\x7d"},
      {126, std::string("\x81\x7e\x00\x7e", 4)},
      {65535, "\x81\x7e\xff\xff"},
      {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
      {0x0102030405060708, "\x81\x7f\x01\x02\x03\x04\x05\x06\x07\x08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string out;
    const WebSocketFrameHeader header = TextHeader(c.length);
    WriteWebSocketFrameHeader(header, &out);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(GetWebSocketFrameHeaderSize(header), c.bytes.size());
  }
}

TEST(WebSocketFrameTest, WritesMaskBitKeyOpcodeAndFlags) {
  WebSocketFrameHeader header = TextHeader(5);
  header.masked = true;
  header.masking_key.key = {0xde, 0xad, 0xbe, 0xef};
  // The prefix shows that the writer appends and keeps what the string held.
  std::string out = "prefix";
  WriteWebSocketFrameHeader(header, &out);
  // 0x85 is the mask bit 0x80 with the length 5.
  EXPECT_EQ(out, "prefix\x81\x85\xde\xad\xbe\xef");
  EXPECT_EQ(GetWebSocketFrameHeaderSize(header), 6u);

  WebSocketFrameHeader ping;
  ping.opcode = WebSocketFrameHeader::kOpCodePing;
  ping.reserved1 = true;
  out.clear();
  WriteWebSocketFrameHeader(ping, &out);
  // 0x49 is reserved bit 1 (0x40) with opcode 0x9; the FIN bit stays clear because final defaults
  // to false.
  EXPECT_EQ(out, std::string("\x49\x00", 2));
}

TEST(WebSocketFrameTest, MaskingIsItsOwnInverseAndContinuesAcrossPieces) {
  const WebSocketMaskingKey key{{0x01, 0x02, 0x03, 0x04}};
  const std::string plain = "Hello, frames";
  std::string whole = plain;
  MaskWebSocketFramePayload(key, 0, whole.data(), whole.size());
  EXPECT_EQ(static_cast<uint8_t>(whole[0]), 'H' ^ 0x01);
  // Byte 5 uses key byte 5 % 4 = 1, which is 0x02.
  EXPECT_EQ(static_cast<uint8_t>(whole[5]), ',' ^ 0x02);

  std::string pieces = plain;
  // The 13 bytes are split into 3, 6 and 4, so the later pieces start at key bytes 3 and 1. Each
  // piece is shorter than a word, while the whole text takes one word and a tail of 5, so the two
  // results come from different loops.
  MaskWebSocketFramePayload(key, 0, pieces.data(), 3);
  MaskWebSocketFramePayload(key, 3, pieces.data() + 3, 6);
  MaskWebSocketFramePayload(key, 9, pieces.data() + 9, pieces.size() - 9);
  EXPECT_EQ(pieces, whole);

  MaskWebSocketFramePayload(key, 0, whole.data(), whole.size());
  EXPECT_EQ(whole, plain);
}

// Payloads are masked a word at a time; every offset and length, also the
// short tails and those shorter than a word, must match byte-by-byte masking.
TEST(WebSocketFrameTest, MaskingMatchesTheKeyByteForEveryOffsetAndLength) {
  const WebSocketMaskingKey key{{0xa1, 0x5b, 0x3c, 0xf4}};
  std::string plain(1027, '\0');
  // Neighbouring bytes differ, so a byte written to the wrong place is noticed.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7);
  for (uint64_t offset : {0, 1, 2, 3, 4, 5, 6, 7, 1 << 20}) {
    // 1027 is 128 words of eight bytes and a tail of 3.
    for (size_t length : {0, 1, 3, 7, 8, 9, 16, 1027}) {
      std::string masked = plain.substr(0, length);
      MaskWebSocketFramePayload(key, offset, masked.data(), masked.size());
      for (size_t i = 0; i < length; ++i) {
        ASSERT_EQ(static_cast<uint8_t>(masked[i]), static_cast<uint8_t>(plain[i] ^ key.key[(offset + i) % 4]))
            << "offset " << offset << ", length " << length << ", byte " << i;
      }
    }
  }
}

TEST(WebSocketFrameTest, GeneratedKeysDiffer) {
  // Two random four-byte keys could be equal, but the chance is about 1 in 4 billion.
  EXPECT_NE(GenerateWebSocketMaskingKey().key, GenerateWebSocketMaskingKey().key);
}

// Keys come from blocks of random bytes; a used-up block must be drawn anew,
// not handed out again.
TEST(WebSocketFrameTest, KeysDifferAcrossRandomBlocks) {
  constexpr size_t kKeysPerWindow = 1024;  // a block's worth of four-byte keys
  std::vector<std::array<uint8_t, WebSocketMaskingKey::kSize>> keys;
  // Earlier calls on this thread may have used part of a block, so a window need not start at a
  // block's first key. Keys 1024 apart still share the same place in their blocks, so a block
  // handed out twice would make two windows equal.
  for (size_t i = 0; i < 3 * kKeysPerWindow; ++i) keys.push_back(GenerateWebSocketMaskingKey().key);
  for (size_t window = 1; window < 3; ++window) {
    EXPECT_FALSE(std::equal(keys.begin(), keys.begin() + kKeysPerWindow, keys.begin() + window * kKeysPerWindow))
        << "window " << window;
  }
}

}  // namespace
}  // namespace ostrel::net
