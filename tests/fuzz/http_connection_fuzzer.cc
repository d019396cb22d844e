// A client's bytes, in pieces of the fuzzer's sizes, through the reader that
// a connection of the embedded server runs, without a socket. Each request is
// taken before the next one is read, as the connection answers it before
// reading on. Checked: the pieces do not change what is read (the same bytes
// in one go give the same requests and the same refusal), a body is never
// read as a request (a body's framing is a single "chunked" or a length that
// the body fills), nothing is read past a refusal, and the buffers stay
// within the bounds of a connection.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_split.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/base/ip_endpoint.h"
#include "ostrel/net/server/http_request_reader.h"

namespace {

using ostrel::net::HttpRequestReader;
using ostrel::net::HttpServerRequestInfo;

// A read takes up to twice what is buffered, at least 64 KiB, and a string
// may double its capacity once more when it grows.
size_t MaxBufferCapacity(size_t head_limit) { return 4 * (head_limit + 64 * 1024); }

struct Outcome {
  std::vector<HttpServerRequestInfo> requests;
  std::optional<std::string> refusal;
  // The bytes ran out in the middle of a request.
  bool mid_request = false;
};

void CheckFraming(const HttpServerRequestInfo& request) {
  const auto coding = request.headers.find("transfer-encoding");
  const auto length = request.headers.find("content-length");
  if (coding != request.headers.end()) {
    CHECK(ostrel::EqualsCaseInsensitiveASCII(ostrel::TrimString(coding->second, " \t", ostrel::TRIM_ALL), "chunked"));
    CHECK(length == request.headers.end());
  } else if (length != request.headers.end()) {
    // Repeated fields are joined with ","; each must give the body's length.
    for (std::string_view value :
         ostrel::SplitStringViews(length->second, ",", ostrel::TRIM_WHITESPACE, ostrel::SPLIT_WANT_NONEMPTY)) {
      uint64_t announced = 0;
      CHECK(std::from_chars(value.data(), value.data() + value.size(), announced).ptr == value.data() + value.size());
      CHECK_EQ(request.data.size(), announced);
    }
  } else {
    CHECK(request.data.empty());
  }
  CHECK_LE(request.data.size(), HttpRequestReader::kMaxBodySize);
  CHECK_LE(request.path.size(), HttpRequestReader::kMaxTargetSize);
}

// Reads `stream` handing the reader at most `next_piece()` bytes per read.
template <typename NextPiece>
Outcome Read(std::string_view stream, size_t head_limit, NextPiece next_piece) {
  HttpRequestReader reader((ostrel::net::IPEndPoint()));
  reader.set_head_limit(head_limit);
  Outcome outcome;
  bool head_seen = false;
  for (;;) {
    CHECK_LE(reader.buffer_capacity(), MaxBufferCapacity(head_limit));
    switch (reader.Advance()) {
      case HttpRequestReader::Step::kNeedBytes: {
        // What waits for more is bounded, whatever the part of the request.
        CHECK_LT(reader.buffered_size(), head_limit);
        if (stream.empty()) {
          outcome.mid_request = reader.buffered_size() > 0 || head_seen;
          return outcome;
        }
        const std::span<char> buffer = reader.ReadBuffer();
        CHECK(!buffer.empty());
        const size_t size = std::min({buffer.size(), stream.size(), next_piece()});
        std::memcpy(buffer.data(), stream.data(), size);
        reader.Commit(size);
        stream.remove_prefix(size);
        break;
      }
      case HttpRequestReader::Step::kHead:
        // Once per request, before the request itself.
        CHECK(!head_seen);
        head_seen = true;
        CHECK_LE(reader.head().path.size(), HttpRequestReader::kMaxTargetSize);
        break;
      case HttpRequestReader::Step::kRequest: {
        CHECK(head_seen);
        head_seen = false;
        bool keep_alive;
        outcome.requests.push_back(reader.TakeRequest(&keep_alive));
        CheckFraming(outcome.requests.back());
        // The client sends nothing more that is read.
        if (!keep_alive) return outcome;
        break;
      }
      case HttpRequestReader::Step::kRefusal:
        outcome.refusal = reader.TakeRefusal();
        CHECK(ostrel::StartsWith(*outcome.refusal, "HTTP/1.1 4") || ostrel::StartsWith(*outcome.refusal, "HTTP/1.1 5"));
        // Nothing more is read, and what was buffered is freed.
        CHECK_LE(reader.buffer_capacity(), std::string().capacity());
        return outcome;
    }
  }
}

bool SameRequest(const HttpServerRequestInfo& a, const HttpServerRequestInfo& b) {
  return a.method == b.method && a.path == b.path && a.data == b.data && a.headers == b.headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Small head limits are reached by inputs of the fuzzer's sizes. Piece
  // sizes come from the end of the input, the stream from its start.
  const size_t head_limit = input.ConsumeIntegralInRange<size_t>(16, 2048);
  const size_t pieces = input.ConsumeIntegralInRange<size_t>(0, 64);
  std::vector<size_t> piece_sizes;
  for (size_t i = 0; i < pieces; ++i) piece_sizes.push_back(input.ConsumeIntegralInRange<size_t>(1, 300));
  const std::string stream = input.ConsumeRemainingBytesAsString();

  size_t next = 0;
  const Outcome in_pieces = Read(stream, head_limit, [&] {
    if (piece_sizes.empty()) return stream.size();
    return piece_sizes[next++ % piece_sizes.size()];
  });
  const Outcome at_once = Read(stream, head_limit, [&] { return stream.size(); });

  const size_t common = std::min(in_pieces.requests.size(), at_once.requests.size());
  for (size_t i = 0; i < common; ++i) CHECK(SameRequest(in_pieces.requests[i], at_once.requests[i]));
  // One bound depends on how the bytes arrive: a chunk's line or the trailer
  // is refused when that much waits for its end, which bytes that come at
  // once may bring along.
  const auto waited_too_long = [](const Outcome& outcome) {
    return outcome.refusal && outcome.refusal->find("chunk line or trailer too long") != std::string::npos;
  };
  if (waited_too_long(in_pieces) || waited_too_long(at_once)) return 0;
  CHECK_EQ(in_pieces.requests.size(), at_once.requests.size());
  // A malformed head may be refused before its end has come, when its fault
  // came in the same read as its start.
  if (in_pieces.refusal.has_value() != at_once.refusal.has_value())
    CHECK(in_pieces.refusal ? at_once.mid_request : in_pieces.mid_request);
  return 0;
}
