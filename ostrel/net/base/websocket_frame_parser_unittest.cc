/*
 * Feeds encoded frames to WebSocketFrameParser in reads of different sizes and checks what comes
 * out. Frame builds the input with the header writer and the masking function of
 * websocket_frame.h, so those tests cover both directions together; malformed headers are mostly
 * spelled out as bytes. FrameCollector joins chunks into whole frames, while the tests about
 * single chunks and errors call Decode directly.
 */
#include "ostrel/net/base/websocket_frame_parser.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

// Takes the payload by value because masking changes it in place. Without a key the frame is left
// unmasked.
std::string Frame(std::string payload, WebSocketFrameHeader::OpCode opcode = WebSocketFrameHeader::kOpCodeText,
                  bool final = true, std::optional<WebSocketMaskingKey> key = std::nullopt) {
  WebSocketFrameHeader header;
  header.final = final;
  header.opcode = opcode;
  header.payload_length = payload.size();
  header.masked = key.has_value();
  if (key) {
    header.masking_key = *key;
    MaskWebSocketFramePayload(*key, 0, payload.data(), payload.size());
  }
  std::string frame;
  WriteWebSocketFrameHeader(header, &frame);
  return frame + payload;
}

struct Message {
  WebSocketFrameHeader header;
  std::string payload;  // unmasked
};

// Feeds pieces to a parser and assembles whole frames the way a client would.
class FrameCollector {
 public:
  // Rebuilds frames from chunks: a chunk with a header opens current_, payload is added to it, and
  // the final chunk moves it on to messages_. current_ outlives the call, so a frame may span
  // several reads. False means that the parser refused the data, and the chunks of that call are
  // then dropped.
  bool Feed(std::string_view data) {
    std::vector<WebSocketFrameChunk> chunks;
    if (!parser_.Decode(data, &chunks)) return false;
    for (const WebSocketFrameChunk& chunk : chunks) {
      if (chunk.header) {
        EXPECT_FALSE(current_) << "a header in the middle of a frame";
        current_ = Message{*chunk.header, std::string()};
        ++headers_seen_;
      }
      EXPECT_TRUE(current_) << "payload before any header";
      std::string part(chunk.payload);
      if (current_->header.masked) {
        // The payload gathered so far is the offset of this part in the frame, which keeps the key
        // in step across chunks.
        MaskWebSocketFramePayload(current_->header.masking_key, current_->payload.size(), part.data(), part.size());
      }
      current_->payload += part;
      if (chunk.final_chunk) {
        messages_.push_back(*current_);
        current_.reset();
      }
    }
    return true;
  }

  bool FeedInPiecesOf(const std::string& data, size_t piece) {
    for (size_t i = 0; i < data.size(); i += piece) {
      // substr shortens the last piece when the data is not a multiple of the piece size.
      if (!Feed(std::string_view(data).substr(i, piece))) return false;
    }
    return true;
  }

  const std::vector<Message>& messages() const { return messages_; }
  int headers_seen() const { return headers_seen_; }
  bool in_frame() const { return current_.has_value(); }

 private:
  WebSocketFrameParser parser_;
  std::optional<Message> current_;
  std::vector<Message> messages_;
  int headers_seen_ = 0;
};

TEST(WebSocketFrameParserTest, DecodesEachLengthEncodingWhateverTheReadSizes) {
  // The lengths sit on both sides of each change of encoding: 125 is the last to fit in 7 bits and
  // 65535 the last to fit in 16.
  for (size_t length : {0, 1, 125, 126, 65535, 65536}) {
    const std::string payload(length, 'x');
    const std::string frame = Frame(payload);
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, frame.size()}) {
      if (length > 1000 && piece < 4096) continue;  // byte-wise feeding of large frames adds nothing
      SCOPED_TRACE(testing::Message() << "length " << length << " piece " << piece);
      FrameCollector collector;
      ASSERT_TRUE(collector.FeedInPiecesOf(frame, piece));
      ASSERT_EQ(collector.messages().size(), 1u);
      // A frame read byte by byte yields many chunks, but its header must come with just one of
      // them.
      EXPECT_EQ(collector.headers_seen(), 1);
      EXPECT_EQ(collector.messages()[0].header.payload_length, length);
      EXPECT_TRUE(collector.messages()[0].header.final);
      EXPECT_EQ(collector.messages()[0].payload, payload);
    }
  }
}

TEST(WebSocketFrameParserTest, SplitsSeveralFramesInOneRead) {
  FrameCollector collector;
  // The last four bytes are a two-byte header and "fo", so this read ends in the middle of a
  // payload.
  ASSERT_TRUE(collector.Feed(Frame("first") + Frame("") + Frame(std::string(300, 'b')) + Frame("fourth").substr(0, 4)));
  ASSERT_EQ(collector.messages().size(), 3u);
  EXPECT_EQ(collector.messages()[0].payload, "first");
  EXPECT_EQ(collector.messages()[1].payload, "");
  EXPECT_EQ(collector.messages()[2].payload, std::string(300, 'b'));
  // The fourth frame is open but not complete, so it is missing from the three messages above.
  EXPECT_TRUE(collector.in_frame());
  ASSERT_TRUE(collector.Feed(Frame("fourth").substr(4)));
  ASSERT_EQ(collector.messages().size(), 4u);
  EXPECT_EQ(collector.messages()[3].payload, "fourth");
}

TEST(WebSocketFrameParserTest, ReportsHeaderBeforePayloadArrives) {
  const std::string frame = Frame("payload");
  WebSocketFrameParser parser;
  std::vector<WebSocketFrameChunk> chunks;
  // A 7-byte payload without a mask has a two-byte header, so this read holds the header and
  // nothing else.
  ASSERT_TRUE(parser.Decode(std::string_view(frame).substr(0, 2), &chunks));
  ASSERT_EQ(chunks.size(), 1u);
  ASSERT_TRUE(chunks[0].header.has_value());
  // The full length is known here, before a single payload byte has arrived.
  EXPECT_EQ(chunks[0].header->payload_length, 7u);
  EXPECT_TRUE(chunks[0].payload.empty());
  EXPECT_FALSE(chunks[0].final_chunk);

  chunks.clear();
  ASSERT_TRUE(parser.Decode(std::string_view(frame).substr(2, 3), &chunks));
  ASSERT_EQ(chunks.size(), 1u);
  // The header went out with the first chunk and is not repeated.
  EXPECT_FALSE(chunks[0].header.has_value());
  EXPECT_EQ(chunks[0].payload, "pay");
  EXPECT_FALSE(chunks[0].final_chunk);
}

TEST(WebSocketFrameParserTest, UnmasksMaskedFramesReadInPieces) {
  const WebSocketMaskingKey key{{0x11, 0x22, 0x33, 0x44}};
  const std::string frame = Frame("masked payload text", WebSocketFrameHeader::kOpCodeText, true, key);
  FrameCollector collector;
  // The header takes 2 + 4 = 6 bytes, so the first read of 5 stops inside the masking key. The
  // payload then arrives as 4, 5, 5 and 5 bytes, at offsets 0, 4, 9 and 14, and the last two start
  // partway through the key.
  ASSERT_TRUE(collector.FeedInPiecesOf(frame, 5));
  ASSERT_EQ(collector.messages().size(), 1u);
  EXPECT_TRUE(collector.messages()[0].header.masked);
  EXPECT_EQ(collector.messages()[0].header.masking_key.key, key.key);
  EXPECT_EQ(collector.messages()[0].payload, "masked payload text");
}

TEST(WebSocketFrameParserTest, FragmentsAndControlFramesAreFramesOfTheirOwn) {
  FrameCollector collector;
  // A ping may stand between the fragments of a message. The parser does not join fragments, so
  // three separate frames are expected.
  ASSERT_TRUE(collector.Feed(Frame("hel", WebSocketFrameHeader::kOpCodeText, false) +
                             Frame("ping", WebSocketFrameHeader::kOpCodePing) +
                             Frame("lo", WebSocketFrameHeader::kOpCodeContinuation, true)));
  ASSERT_EQ(collector.messages().size(), 3u);
  EXPECT_FALSE(collector.messages()[0].header.final);
  EXPECT_EQ(collector.messages()[1].header.opcode, WebSocketFrameHeader::kOpCodePing);
  EXPECT_EQ(collector.messages()[2].header.opcode, WebSocketFrameHeader::kOpCodeContinuation);
  EXPECT_EQ(collector.messages()[2].payload, "lo");
}

// The byte strings give their length explicitly because they contain zero bytes, where a plain
// literal would end. In the first byte, 0xC1 is FIN, reserved bit 1 and text; 0x91 is FIN,
// reserved bit 3 and text; 0x09 is a ping without FIN.
TEST(WebSocketFrameParserTest, RefusesFramingErrorsForGood) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"reserved bit 1", std::string("\xc1\x00", 2)},
      {"reserved bit 3", std::string("\x91\x00", 2)},
      {"unknown data opcode", std::string("\x83\x00", 2)},
      {"unknown control opcode", std::string("\x8b\x00", 2)},
      {"fragmented control frame", std::string("\x09\x00", 2)},
      {"control frame over 125 bytes", Frame(std::string(126, 'p'), WebSocketFrameHeader::kOpCodePong)},
      {"64-bit length with top bit", std::string("\x82\x7f\x80\x00\x00\x00\x00\x00\x00\x00", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketFrameParser parser;
    std::vector<WebSocketFrameChunk> chunks;
    EXPECT_FALSE(parser.Decode(c.bytes, &chunks));
    EXPECT_TRUE(chunks.empty());
    EXPECT_TRUE(parser.failed());
    // A well-formed frame must be refused as well once the stream has failed.
    EXPECT_FALSE(parser.Decode(Frame("later"), &chunks));
    EXPECT_TRUE(chunks.empty());
  }
}

TEST(WebSocketFrameParserTest, KeepsFramesDecodedBeforeAnError) {
  WebSocketFrameParser parser;
  std::vector<WebSocketFrameChunk> chunks;
  // The good frame and the bad header share one read, so the call fails although it has already
  // added a chunk.
  const std::string data = Frame("good") + std::string("\xc1\x00", 2);
  EXPECT_FALSE(parser.Decode(data, &chunks));
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].payload, "good");
}

}  // namespace
}  // namespace ostrel::net
