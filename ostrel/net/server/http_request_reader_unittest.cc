/*
 * Feeds request bytes to HttpRequestReader without a socket and checks where its head limit cuts
 * in. One helper plays the connection's owner: it calls Advance() in a loop, copies the next piece
 * into ReadBuffer() and commits it when asked, and records the outcome as strings. The tests
 * compare those strings for input just within and beyond a limit of 100 bytes.
 */
#include "ostrel/net/server/http_request_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::net {
namespace {

// What the reader makes of `bytes` given in pieces of `piece` bytes: the
// paths of the requests it hands on, then "refused <status line>" if it
// refuses, else "waiting" when it wants more.
std::vector<std::string> ReadInPieces(std::string_view bytes, size_t piece, size_t head_limit) {
  // The extra parentheses keep this from declaring a function named reader.
  HttpRequestReader reader((IPEndPoint()));
  reader.set_head_limit(head_limit);
  std::vector<std::string> seen;
  for (;;) {
    switch (reader.Advance()) {
      case HttpRequestReader::Step::kNeedBytes: {
        // Input is checked only when the reader asks for more, so requests already buffered are
        // all taken before "waiting" ends the list.
        if (bytes.empty()) {
          seen.push_back("waiting");
          return seen;
        }
        const std::span<char> buffer = reader.ReadBuffer();
        const size_t size = std::min({buffer.size(), bytes.size(), piece});
        std::memcpy(buffer.data(), bytes.data(), size);
        reader.Commit(size);
        bytes.remove_prefix(size);
        break;
      }
      case HttpRequestReader::Step::kHead:
        // Leaves only the switch; the next Advance() goes on to the body.
        break;
      case HttpRequestReader::Step::kRequest: {
        bool keep_alive;
        seen.push_back(reader.TakeRequest(&keep_alive).path);
        break;
      }
      case HttpRequestReader::Step::kRefusal: {
        const std::string refusal = reader.TakeRefusal();
        seen.push_back("refused " + refusal.substr(0, refusal.find("\r\n")));
        return seen;
      }
    }
  }
}

TEST(HttpRequestReaderTest, BoundsTheWholeHeadHoweverItArrives) {
  const std::string request_line = "GET /a HTTP/1.1\r\n";
  // The 7 is "X: " plus the two line ends: 17 + 3 + 76 + 4 = 100 bytes, exactly the limit.
  const std::string fits = request_line + "X: " + std::string(100 - request_line.size() - 7, 'x') + "\r\n\r\n";
  ASSERT_EQ(fits.size(), 100u);
  const std::string one_over = request_line + "X: " + std::string(101 - request_line.size() - 7, 'x') + "\r\n\r\n";
  // Split after the request line, the fields once got a bound of their own.
  for (size_t piece : {size_t{1}, request_line.size(), size_t{1000}}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(ReadInPieces(fits + "GET /b HTTP/1.1\r\n\r\n", piece, 100),
              (std::vector<std::string>{"/a", "/b", "waiting"}));
    EXPECT_EQ(ReadInPieces(one_over, piece, 100),
              (std::vector<std::string>{"refused HTTP/1.1 431 Request Header Fields Too Large"}));
  }
}

TEST(HttpRequestReaderTest, BoundsAChunkLineAndTheTrailerLikeAHead) {
  const std::string head = "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string long_extension = "1;" + std::string(200, 'e');
  // The 48-byte head fits, so the unfinished chunk line is what exceeds 100, and the answer is 400
  // instead of 431.
  EXPECT_EQ(ReadInPieces(head + long_extension, 16, 100),
            (std::vector<std::string>{"refused HTTP/1.1 400 Bad Request"}));
  EXPECT_EQ(ReadInPieces(head + "0\r\nX-Trailer: " + std::string(200, 't'), 16, 100),
            (std::vector<std::string>{"refused HTTP/1.1 400 Bad Request"}));
  // A short extension and an empty trailer pass under the same limit.
  EXPECT_EQ(ReadInPieces(head + "1;e=f\r\nz\r\n0\r\n\r\n", 16, 100), (std::vector<std::string>{"/c", "waiting"}));
}

}  // namespace
}  // namespace ostrel::net
