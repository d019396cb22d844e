/*
 * Checks where the header block ends for each mix of line endings, and that a search can resume
 * once more bytes have arrived.
 */
#include "ostrel/net/base/http_util.h"

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

TEST(LocateEndOfHeadersTest, FindsTheFirstEmptyLine) {
  // The end is an offset just past the empty line: 15 characters and "\n\r\n" give 18.
  const struct {
    const char* buffer;
    int64_t end;
  } cases[] = {
      {"HTTP/1.1 101 OK\r\nUpgrade: websocket\r\n\r\nframe", 39},
      {"HTTP/1.1 200 OK\n\nbody", 17},
      {"HTTP/1.1 200 OK\n\r\nbody", 18},
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r\nC: d\r\n\r\n", 25},
      {"HTTP/1.1 200 OK\r\nA: b\r\n", -1},
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r", -1},
      {"HTTP/1.1 200 OK\r\r\n", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    EXPECT_EQ(LocateEndOfHeaders(c.buffer), c.end);
  }
}

TEST(LocateEndOfHeadersTest, ResumesFromTheOldSize) {
  std::string buffer = "HTTP/1.1 101 OK\r\nA: b\r\n\r";
  ASSERT_EQ(LocateEndOfHeaders(buffer), -1);
  // The old text has 24 bytes and ends in "\r"; the line feed arrives at index 24, so the result
  // is 25 although the empty line began before old_size.
  const size_t old_size = buffer.size();
  buffer += "\nrest";
  EXPECT_EQ(LocateEndOfHeaders(buffer, old_size), static_cast<int64_t>(old_size + 1));
}

}  // namespace
}  // namespace ostrel::net
