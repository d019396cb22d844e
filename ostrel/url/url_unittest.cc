/*
 * Checks Url from parsing to derived addresses, mostly with tables that pair an input with its
 * expected canonical form. Parsing comes first, since resolving references, replacing schemes and
 * matching domains all start from a parsed Url. An invalid Url is expected to act as an empty one:
 * its text and host are empty, its predicates are false, and any Url derived from it here is
 * invalid too.
 */
#include "ostrel/url/url.h"

#include "gtest/gtest.h"

namespace ostrel {
namespace {

// A port of -1 means that the text names none; the effective port then comes from the scheme, as
// 80 for http and 443 for wss, and stays -1 for ftp and about. An explicit port 0 is kept and must
// not be mistaken for a missing one.
TEST(UrlTest, ParsesAndCanonicalizesParts) {
  const struct {
    const char* text;
    const char* spec;
    const char* scheme;
    const char* host;
    const char* host_no_brackets;
    int port;
    int effective_port;
    const char* path;
    const char* query;
    bool host_is_ip;
  } cases[] = {
      {"http://localhost:9222", "http://localhost:9222/", "http", "localhost", "localhost", 9222, 9222, "/", "", false},
      {"HTTP://LocalHost/a/../b?x=1#f", "http://localhost/b?x=1#f", "http", "localhost", "localhost", -1, 80, "/b",
       "x=1", false},
      {"ws://127.0.0.1:9222/devtools/page/AB", "ws://127.0.0.1:9222/devtools/page/AB", "ws", "127.0.0.1", "127.0.0.1",
       9222, 9222, "/devtools/page/AB", "", true},
      {"wss://[0:0::1]/x", "wss://[::1]/x", "wss", "[::1]", "::1", -1, 443, "/x", "", true},
      {"https://h", "https://h/", "https", "h", "h", -1, 443, "/", "", false},
      {"http://h:0/", "http://h:0/", "http", "h", "h", 0, 0, "/", "", false},
      {"http://h:65535/", "http://h:65535/", "http", "h", "h", 65535, 65535, "/", "", false},
      {"ftp://h/", "ftp://h/", "ftp", "h", "h", -1, -1, "/", "", false},
      {"about:blank", "about:blank", "about", "", "", -1, -1, "blank", "", false},
      {"http://%6Cocalhost/%7e", "http://localhost/~", "http", "localhost", "localhost", -1, 80, "/~", "", false},
      {"http://[v1.x]/", "http://[v1.x]/", "http", "[v1.x]", "v1.x", -1, 80, "/", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Url url(c.text);
    // The assertion ends the whole test at the first invalid row, so later rows go unchecked until
    // that one parses.
    ASSERT_TRUE(url.is_valid());
    EXPECT_EQ(url.spec(), c.spec);
    EXPECT_EQ(url.scheme(), c.scheme);
    EXPECT_EQ(url.host(), c.host);
    EXPECT_EQ(url.HostNoBrackets(), c.host_no_brackets);
    EXPECT_EQ(url.port(), c.port);
    EXPECT_EQ(url.EffectivePort(), c.effective_port);
    EXPECT_EQ(url.path(), c.path);
    EXPECT_EQ(url.query(), c.query);
    EXPECT_EQ(url.HostIsIPAddress(), c.host_is_ip);
  }
}

// The refusals cover boundaries as well as syntax: 65536 is one past the highest port, and text
// following a complete IP address or port makes the whole address invalid instead of being cut
// off.
TEST(UrlTest, RefusesMalformedText) {
  for (const char* text :
       {"", "1http://h/", "/relative/path", "http://a b/", "http://h:65536/", "http://h:99999/", "http://127.0.0.1abc",
        "http://[::1]abc/", "http://1.2.3.4.5/", "http://127.0.0.1:80abc", "http://[::1"}) {
    SCOPED_TRACE(text);
    const Url url(text);
    EXPECT_FALSE(url.is_valid());
    EXPECT_EQ(url.spec(), "");
    EXPECT_EQ(url.host(), "");
    EXPECT_FALSE(url.HostIsIPAddress());
  }
}

TEST(UrlTest, SchemeTests) {
  EXPECT_TRUE(Url("https://h/").SchemeIsHTTPOrHTTPS());
  EXPECT_TRUE(Url("HTTP://h/").SchemeIs("http"));
  EXPECT_FALSE(Url("ws://h/").SchemeIsHTTPOrHTTPS());
  EXPECT_TRUE(Url("wss://h/").SchemeIsWSOrWSS());
  EXPECT_FALSE(Url("file:///tmp").SchemeIsWSOrWSS());
  // A default Url has no scheme, yet it must not match the empty string, or an invalid address
  // would pass a scheme test.
  EXPECT_FALSE(Url().SchemeIs(""));
}

TEST(UrlTest, ResolvesReferences) {
  // The base has no path of its own and is canonicalized to "/", so relative references land
  // directly below the root. In "a/../../b" the first ".." removes "a" and the second has nothing
  // left to remove, which gives "/b".
  const Url base("http://localhost:9222");
  const struct {
    const char* reference;
    const char* spec;
  } cases[] = {
      {"json/version", "http://localhost:9222/json/version"},
      {"devtools/browser/", "http://localhost:9222/devtools/browser/"},
      {"json/close/ABC123", "http://localhost:9222/json/close/ABC123"},
      {"/abs", "http://localhost:9222/abs"},
      {"//other:1/x", "http://other:1/x"},
      {"ws://h/p", "ws://h/p"},
      {"a/../../b", "http://localhost:9222/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const Url resolved = base.Resolve(c.reference);
    ASSERT_TRUE(resolved.is_valid());
    EXPECT_EQ(resolved.spec(), c.spec);
  }
  // A relative path replaces the last segment of the base and drops its query, while a reference
  // that is only a query keeps the full path.
  EXPECT_EQ(Url("http://h/a/b?q").Resolve("c").spec(), "http://h/a/c");
  EXPECT_EQ(Url("http://h/a/b").Resolve("?x").spec(), "http://h/a/b?x");
  EXPECT_FALSE(base.Resolve("a b").is_valid());
  EXPECT_FALSE(Url().Resolve("json/version").is_valid());
}

TEST(UrlTest, ReplacesScheme) {
  const Url http("http://127.0.0.1:9222/devtools/page/X");
  EXPECT_EQ(http.ReplaceScheme("ws").spec(), "ws://127.0.0.1:9222/devtools/page/X");
  EXPECT_EQ(Url("https://h/devtools/browser/").ReplaceScheme("wss").spec(), "wss://h/devtools/browser/");
  // The new scheme is canonicalized like a parsed one, so "WS" comes out in lower case.
  EXPECT_EQ(Url("http://h/").ReplaceScheme("WS").spec(), "ws://h/");
  EXPECT_FALSE(http.ReplaceScheme("1bad").is_valid());
  EXPECT_FALSE(http.ReplaceScheme("").is_valid());
  EXPECT_FALSE(Url().ReplaceScheme("ws").is_valid());
}

// Domains match without regard to case and only at label boundaries: "ample.com" ends the host's
// text but starts in the middle of the label "example", so it is refused.
TEST(UrlTest, HostIsInDomain) {
  const Url url("http://www.Example.com:8080/a");
  for (const char* domain : {"www.example.com", "example.com", "COM", "EXAMPLE.com"}) {
    EXPECT_TRUE(url.HostIsInDomain(domain)) << domain;
  }
  for (const char* domain : {"", "ample.com", "w.example.com", "xwww.example.com", ".example.com"}) {
    EXPECT_FALSE(url.HostIsInDomain(domain)) << domain;
  }
  // Here "blank" is the path and the host is empty, so no domain can match.
  EXPECT_FALSE(Url("about:blank").HostIsInDomain("blank"));
}

// An IPv6 address counts only in its bracketed form, as a Url's host holds it; IPv4 needs exactly
// four parts, each at most 255.
TEST(UrlTest, RecognisesIPAddressLiterals) {
  for (const char* host : {"127.0.0.1", "[::1]", "[2001:db8::7]", "[::ffff:1.2.3.4]"}) {
    EXPECT_TRUE(IsIPAddressLiteral(host)) << host;
  }
  for (const char* host : {"", "::1", "[]", "[::1", "1.2.3", "1.2.3.4.5", "256.1.1.1", "example.com", "[example]"}) {
    EXPECT_FALSE(IsIPAddressLiteral(host)) << host;
  }
}

}  // namespace
}  // namespace ostrel
