/*
 * Checks the parsing of status lines and headers on whole raw blocks, comparing the joined view of
 * a header with its split values. AllValues drains EnumerateHeader so that a test can compare the
 * full list at once.
 */
#include "ostrel/net/base/http_response_headers.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

// The iterator starts at 0 and is then advanced by EnumerateHeader alone; a header without values
// gives an empty vector.
std::vector<std::string> AllValues(const HttpResponseHeaders& headers, std::string_view name) {
  std::vector<std::string> values;
  size_t iterator = 0;
  std::string value;
  while (headers.EnumerateHeader(&iterator, name, &value)) values.push_back(value);
  return values;
}

TEST(HttpResponseHeadersTest, ReadsStatusLineAndCode) {
  // A code of 0 marks a status line that must be refused: too few or too many digits, no code, or
  // another protocol name. Extra spaces before the code and a lower-case "http" are accepted.
  const struct {
    const char* status_line;
    int code;
  } cases[] = {
      {"HTTP/1.1 101 Switching Protocols", 101},
      {"HTTP/1.0 200", 200},
      {"http/1.1 404 Not Found", 404},
      {"HTTP/1.1  302 Found", 302},
      {"HTTP/1.1 20 OK", 0},
      {"HTTP/1.1 2000 OK", 0},
      {"HTTP/1.1", 0},
      {"ICY 200 OK", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_line);
    // A header follows each status line, so the case also shows that a malformed or empty status
    // line does not stop header parsing.
    const HttpResponseHeaders headers(std::string(c.status_line) + "\r\nA: b\r\n\r\n");
    EXPECT_EQ(headers.GetStatusLine(), c.status_line);
    EXPECT_EQ(headers.response_code(), c.code);
    EXPECT_TRUE(headers.HasHeader("a"));
  }
}

TEST(HttpResponseHeadersTest, RepeatedAndCommaSeparatedHeaders) {
  const HttpResponseHeaders headers(
      "HTTP/1.1 101 Switching Protocols\r\n"
      "Upgrade: websocket\r\n"
      "connection: keep-alive, Upgrade\r\n"
      "Cache-Control: no-cache\r\n"
      "Cache-Control:  no-store ,, max-age=0 \r\n"
      "X-Quoted: \"a,b\", c\r\n"
      "Location: http://example.com/a,b\r\n"
      "Empty:\r\n"
      "no colon line\r\n"
      "\r\n"
      "After: the end\r\n");
  std::string value;
  ASSERT_TRUE(headers.GetNormalizedHeader("cache-control", &value));
  // The joined form keeps the inner commas and spaces of each line and trims only its ends; the
  // empty item disappears only in the split values below.
  EXPECT_EQ(value, "no-cache, no-store ,, max-age=0");
  EXPECT_EQ(AllValues(headers, "Cache-Control"), (std::vector<std::string>{"no-cache", "no-store", "max-age=0"}));
  EXPECT_EQ(AllValues(headers, "Connection"), (std::vector<std::string>{"keep-alive", "Upgrade"}));
  EXPECT_EQ(AllValues(headers, "x-quoted"), (std::vector<std::string>{"\"a,b\"", "c"}));
  EXPECT_EQ(AllValues(headers, "location"), (std::vector<std::string>{"http://example.com/a,b"}));

  // A header line with nothing after the colon counts as present, with an empty value.
  ASSERT_TRUE(headers.GetNormalizedHeader("empty", &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(headers.GetNormalizedHeader("after", &value));
  EXPECT_FALSE(headers.HasHeader("no colon line"));
}

TEST(HttpResponseHeadersTest, HasHeaderValueIgnoresCaseOfNamesAndValues) {
  // This block uses bare line feeds and has no closing empty line, so parsing runs to the end of
  // the input.
  const HttpResponseHeaders headers(
      "HTTP/1.1 101 Switching Protocols\n"
      "UPGRADE: WebSocket\n"
      "Connection: keep-alive, upgrade\n"
      "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\n");
  EXPECT_TRUE(headers.HasHeaderValue("upgrade", "websocket"));
  EXPECT_TRUE(headers.HasHeaderValue("Connection", "Upgrade"));
  EXPECT_TRUE(headers.HasHeaderValue("sec-websocket-accept", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
  EXPECT_FALSE(headers.HasHeaderValue("Connection", "close"));
  // Each item is compared on its own, so the whole unsplit line matches nothing.
  EXPECT_FALSE(headers.HasHeaderValue("Connection", "keep-alive, upgrade"));
  EXPECT_FALSE(headers.HasHeaderValue("Missing", "x"));
}

}  // namespace
}  // namespace ostrel::net
