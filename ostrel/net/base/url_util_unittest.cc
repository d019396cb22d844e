/*
 * Runs IsLocalhost over a table of URLs, each with the expected answer, so a new case needs just
 * one more row. The refused rows matter most: they hold hosts that contain a loopback name or
 * address without being one.
 */
#include "ostrel/net/base/url_util.h"

#include <string>

#include "gtest/gtest.h"

namespace ostrel::net {
namespace {

// In the rows with '@' and '#', the loopback text is not the host: what stands before '@' is user
// information, and what follows '#' is the fragment.
TEST(IsLocalhostTest, HostHeaderAndOriginCases) {
  const struct {
    const char* url;
    bool local;
  } cases[] = {
      {"http://localhost:9515", true},
      {"http://LOCALHOST", true},
      {"http://localhost.", true},
      {"http://a.localhost", true},
      {"http://a.localhost.", true},
      {"http://127.0.0.1:9515", true},
      {"http://127.255.0.9/", true},
      {"http://[::1]:9515", true},
      {"http://[0:0:0:0:0:0:0:1]", true},
      {"http://localhost:8000/path?q", true},
      // Traps: text around a loopback literal, mapped forms, look-alikes.
      {"http://127.0.0.1abc", false},
      {"http://127.0.0.1abc:9515", false},
      {"http://x.127.0.0.1", false},
      {"http://127.0.0.1.", false},
      {"http://127.0.0.1.evil.com", false},
      {"http://[::1]abc", false},
      {"http://[::ffff:127.0.0.1]", false},
      {"http://127.1", false},
      {"http://0x7f.0.0.1", false},
      {"http://localhost..", false},
      {"http://localhostx", false},
      {"http://notlocalhost", false},
      {"http://localhost.com", false},
      {"http://127.0.0.1@evil.com", false},
      {"http://evil.com#@localhost", false},
      {"http://example.com:9515", false},
      {"http://192.168.1.5:9515", false},
      {"null", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Names the failing URL, which the comparison of two bools would not show.
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsLocalhost(Url(c.url)), c.local);
  }
}

}  // namespace
}  // namespace ostrel::net
