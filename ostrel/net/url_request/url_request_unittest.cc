/*
 * Tests requests end to end against a local TestHttpServer, plus the raw header parser on its own.
 * Each URLRequestTest starts its server, builds a context that trusts the roots it names, and runs
 * Fetch on the fixture's I/O thread. The checks then compare what the client got with what the
 * server recorded.
 */
#include "ostrel/net/url_request/url_request.h"

#include <gtest/gtest.h>

#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/url_request/test/fetch.h"
#include "ostrel/net/url_request/test/test_http_server.h"
#include "ostrel/net/url_request/url_request_context.h"
#include "ostrel/net/url_request/url_request_context_builder.h"

namespace ostrel::net::url_request {
namespace {

using Server = TestHttpServer;

class URLRequestTest : public testing::Test {
 protected:
  // Trusts `extra_roots` besides the system's roots.
  void BuildContext(const std::string& extra_roots) {
    // The context must be built and destroyed on its network thread, so both this and TearDown go
    // through io_.
    io_.RunAndWait([&] {
      URLRequestContextBuilder builder;
      builder.set_user_agent("VelmoraTest");
      builder.set_extra_root_certificates(extra_roots);
      context_ = builder.Build();
    });
  }
  void TearDown() override {
    io_.RunAndWait([&] { context_.reset(); });
  }

  TestIOThread io_;
  std::unique_ptr<URLRequestContext> context_;
};

TEST_F(URLRequestTest, PostsOverHttpsAndReadsInSmallBuffers) {
  std::string body(10000, 'x');
  Server server(Server::Kind::kHttps, [&](const Server::Request& request) {
    // Echoes method and target ahead of the body, so the expected text is 14 + 10000 = 10014
    // bytes.
    return Server::Response(200, "text/plain; charset=utf-8", request.method + " " + request.target + " " + body);
  });
  // The server's self-signed certificate serves as its own root, so verification succeeds.
  BuildContext(server.certificate_pem());
  FetchResult result = Fetch(
      io_, context_.get(), server.base_url() + "/rpc?x=1",
      [](URLRequest* request) {
        request->set_method("POST");
        request->SetExtraRequestHeaderByName("Content-Type", "text/plain", true);
        request->SetExtraRequestHeaderByName("Content-Type", "application/json", true);
        // The second call replaced "text/plain"; this one, with overwrite false, must leave
        // "application/json" alone. The server should therefore see a single Content-Type.
        request->SetExtraRequestHeaderByName("Content-Type", "ignored", false);
        request->set_upload("{\"a\":1}");
      },
      7);
  EXPECT_EQ(result.net_error, OK);
  EXPECT_EQ(result.response_code, 200);
  // The charset parameter is not part of the MIME type.
  EXPECT_EQ(result.mime_type, "text/plain");
  EXPECT_EQ(result.body, "POST /rpc?x=1 " + body);
  ASSERT_EQ(server.requests().size(), 1u);
  Server::Request sent = server.requests()[0];
  EXPECT_EQ(sent.body, "{\"a\":1}");
  int content_types = 0;
  for (const auto& [name, value] : sent.headers) {
    if (name == "Content-Type") {
      ++content_types;
      EXPECT_EQ(value, "application/json");
    }
    if (name == "User-Agent") {
      EXPECT_EQ(value, "VelmoraTest");
    }
  }
  EXPECT_EQ(content_types, 1);
}

TEST_F(URLRequestTest, RefusesAnUntrustedCertificate) {
  Server server(Server::Kind::kHttps, [](const Server::Request&) { return Server::Response(200, "text/plain", "x"); });
  // Without the extra root the client rejects the certificate during the handshake, so the server
  // never reads a request.
  BuildContext("");
  FetchResult result = Fetch(io_, context_.get(), server.base_url() + "/");
  EXPECT_EQ(result.net_error, ERR_CERT_AUTHORITY_INVALID);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(URLRequestTest, FollowsRedirectsAndReportsThem) {
  Server server(Server::Kind::kHttp, [](const Server::Request& request) {
    // The relative Location checks that the target is resolved against the current URL. The server
    // closes after each exchange, so "/to" arrives on a second connection.
    if (request.target == "/from")
      return std::string("HTTP/1.1 307 Moved\r\nLocation: /to\r\nContent-Length: 0\r\n\r\n");
    // No length: the body ends with the connection.
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nlanded");
  });
  BuildContext("");
  FetchResult result = Fetch(io_, context_.get(), server.base_url() + "/from");
  EXPECT_EQ(result.net_error, OK);
  EXPECT_EQ(result.body, "landed");
  // The chain holds "/from" and "/to", while the redirect list holds only the 307 response.
  ASSERT_EQ(result.url_chain.size(), 2u);
  EXPECT_EQ(result.url_chain[1].spec(), server.base_url() + "/to");
  ASSERT_EQ(result.redirects.size(), 1u);
  EXPECT_EQ(result.redirects[0].headers->response_code(), 307);
}

TEST_F(URLRequestTest, FailsWithoutAHandlerOrAnAnswer) {
  Server silent(Server::Kind::kHttp, [](const Server::Request&) { return std::string(); });
  BuildContext("");
  // The builder's crypto domain switch is off by default, so no handler serves "ipfs". The next
  // text fails earlier, at URL parsing, and the last server closes without sending a byte.
  EXPECT_EQ(Fetch(io_, context_.get(), "ipfs://bafyabc/").net_error, ERR_UNKNOWN_URL_SCHEME);
  EXPECT_EQ(Fetch(io_, context_.get(), "not a url").net_error, ERR_INVALID_URL);
  EXPECT_EQ(Fetch(io_, context_.get(), silent.base_url() + "/").net_error, ERR_EMPTY_RESPONSE);
}

TEST(ParseRawResponseHeadersTest, EmptyLinesDoNotEndTheBlock) {
  // Mixes "\n" and "\r\n" and puts empty lines between two headers: X-Two must still be found, and
  // by a lower-case name.
  auto headers = ParseRawResponseHeaders("HTTP/1.1 307 Internal Redirect\nLocation: a\n\n\r\nX-Two: b\r\n");
  EXPECT_EQ(headers->response_code(), 307);
  std::string value;
  EXPECT_TRUE(headers->GetNormalizedHeader("x-two", &value));
  EXPECT_EQ(value, "b");
}

}  // namespace
}  // namespace ostrel::net::url_request
