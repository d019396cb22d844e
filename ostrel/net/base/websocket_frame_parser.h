#ifndef OSTREL_NET_BASE_WEBSOCKET_FRAME_PARSER_H_
#define OSTREL_NET_BASE_WEBSOCKET_FRAME_PARSER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/net/base/websocket_frame.h"

namespace ostrel::net {

// A piece of one frame. The first chunk of a frame carries its header; the
// payload is given as received (a masked payload is not unmasked).
struct WebSocketFrameChunk {
  std::optional<WebSocketFrameHeader> header;
  // Views the bytes handed to WebSocketFrameParser::Decode.
  std::string_view payload;
  // The last chunk of its frame (whatever the frame's FIN bit says).
  bool final_chunk = false;
};

// Decodes a stream of RFC 6455 frames that arrives in pieces of any size. No
// extension is negotiated, so reserved bits are refused, as are unknown
// opcodes, fragmented or over-long control frames and 64-bit lengths with the
// top bit set.
class WebSocketFrameParser {
 public:
  // Appends the chunks that data completes or continues. Returns false on a
  // framing error; the stream cannot be recovered then, and every later call
  // fails too.
  bool Decode(std::string_view data, std::vector<WebSocketFrameChunk>* chunks);

  bool failed() const { return failed_; }

 private:
  // Moves header bytes from data into the header buffer. True when a whole
  // header has been read and accepted.
  bool ConsumeHeader(std::string_view data, size_t* position);
  bool ParseHeader();

  std::string header_buffer_;
  WebSocketFrameHeader current_header_;
  bool in_payload_ = false;
  bool header_reported_ = false;
  uint64_t payload_received_ = 0;
  bool failed_ = false;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_BASE_WEBSOCKET_FRAME_PARSER_H_
