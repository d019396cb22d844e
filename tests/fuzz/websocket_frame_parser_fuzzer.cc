// A stream of frames cut into pieces of a size the input picks: every chunk
// views bytes of the piece it came from, and an error stays an error.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ostrel/base/logging.h"
#include "ostrel/net/base/websocket_frame_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte is the size of every piece but the last.
  const size_t piece = data[0] == 0 ? size : data[0];
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  ostrel::net::WebSocketFrameParser parser;
  while (!stream.empty()) {
    const std::string_view next = stream.substr(0, piece);
    stream.remove_prefix(next.size());
    std::vector<ostrel::net::WebSocketFrameChunk> chunks;
    const bool ok = parser.Decode(next, &chunks);
    CHECK_EQ(ok, !parser.failed());
    for (const auto& chunk : chunks) {
      CHECK(chunk.payload.empty() ||
            (chunk.payload.data() >= next.data() && chunk.payload.data() + chunk.payload.size() <= next.end()));
    }
    if (!ok) {
      CHECK(!parser.Decode(next, &chunks));
      break;
    }
  }
  return 0;
}
