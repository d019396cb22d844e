#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/url_request/test/fetch.h"
#include "ostrel/net/url_request/test/test_http_server.h"
#include "ostrel/net/url_request/url_request.h"
#include "ostrel/net/url_request/url_request_context.h"
#include "ostrel/net/url_request/url_request_context_builder.h"
#include "velmoradriver/crypto_domain/crypto_domain_protocol_handler.h"
#include "velmoradriver/crypto_domain/ens_name_hash.h"

namespace {

using ostrel::net::url_request::FetchResult;
using ostrel::net::url_request::TestHttpServer;
using ostrel::net::url_request::URLRequest;
using ostrel::net::url_request::URLRequestContext;
using ostrel::net::url_request::URLRequestContextBuilder;
using Bytes = std::vector<uint8_t>;

constexpr char kResolver[] = "0178B8BF";
constexpr char kContentHash[] = "BC1C58D1";
constexpr char kTtl[] = "16A25CBD";
constexpr char kGetData[] = "91015F6B";

Bytes Word(uint64_t value) {
  Bytes word(24, 0);
  for (int shift = 56; shift >= 0; shift -= 8) word.push_back(static_cast<uint8_t>(value >> shift));
  return word;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// An ABI `bytes` value: length word and data padded to whole words.
Bytes AbiBytes(const std::string& data) {
  Bytes out = Word(data.size());
  out.insert(out.end(), data.begin(), data.end());
  out.resize(out.size() + (32 - data.size() % 32) % 32, 0);
  return out;
}

std::string Result(const Bytes& bytes) {
  return "{\"jsonrpc\":\"2.0\",\"id\":0,\"result\":\"0x" + ostrel::HexEncode(bytes.data(), bytes.size()) + "\"}";
}

// The answer of getData: (address, address, string[6]).
Bytes CryptoRecords(const std::vector<std::string>& records) {
  Bytes offsets, tail;
  for (const std::string& record : records) {
    Bytes offset = Word(32 * records.size() + tail.size());
    offsets.insert(offsets.end(), offset.begin(), offset.end());
    Bytes value = AbiBytes(record);
    tail.insert(tail.end(), value.begin(), value.end());
  }
  return Concat({Word(0), Word(0), Word(96), Word(records.size()), offsets, tail});
}

Bytes ResolverAddress() { return Concat({Bytes(12, 0), Bytes(20, 0x11)}); }

// e3 01 (IPFS), then a CIDv1 dag-pb prefix and a sha2-256 multihash.
Bytes IpfsContentHash() {
  std::string value = "\xe3\x01\x01\x70\x12\x20" + std::string(32, '\x42');
  return Concat({Word(32), AbiBytes(value)});
}

class CryptoDomainTest : public testing::Test {
 protected:
  CryptoDomainTest()
      : provider_(TestHttpServer::Kind::kHttps,
                  [this](const TestHttpServer::Request& request) { return Answer(request); }),
        gateway_(TestHttpServer::Kind::kHttps, [](const TestHttpServer::Request& request) {
          return TestHttpServer::Response(200, "text/html", "gateway:" + request.target);
        }) {}

  void SetUp() override { BuildContext(true, provider_.base_url() + "/v3/0123456789abcdef0123456789abcdef"); }

  void TearDown() override {
    io_.RunAndWait([&] { context_.reset(); });
  }

  void BuildContext(bool enabled, const std::string& provider_endpoint) {
    io_.RunAndWait([&] {
      context_.reset();
      URLRequestContextBuilder builder;
      builder.set_extra_root_certificates(provider_.certificate_pem() + gateway_.certificate_pem());
      builder.set_crypto_domain_enabled(enabled);
      builder.set_ipfs_gateway_host("127.0.0.1:" + std::to_string(gateway_.port()));
      builder.set_crypto_domain_handler_factory([this, provider_endpoint] {
        auto handler = std::make_unique<CryptoDomainProtocolHandler>(
            ostrel::Url(provider_endpoint), [this] { return ostrel::Time::FromMicrosecondsSinceUnixEpoch(now_); });
        if (!ipfs_handler_) ipfs_handler_ = handler.get();
        return handler;
      });
      context_ = builder.Build();
    });
  }

  // Answers by the called function's selector.
  std::string Answer(const TestHttpServer::Request& request) {
    size_t data = request.body.find("\"data\":\"0x");
    std::string selector = data == std::string::npos ? "" : request.body.substr(data + 10, 8);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = answers_.find(selector);
    return TestHttpServer::Response(200, "application/json", it == answers_.end() ? "" : it->second);
  }

  void SetAnswer(const std::string& selector, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[selector] = std::move(body);
  }

  // The selectors of the calls the provider has had.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const auto& request : provider_.requests()) {
      size_t data = request.body.find("\"data\":\"0x");
      calls.push_back(request.body.substr(data + 10, 8));
    }
    return calls;
  }

  FetchResult Fetch(const std::string& url, ostrel::OnceCallback<void(URLRequest*)> configure = nullptr) {
    return ostrel::net::url_request::Fetch(io_, context_.get(), url, std::move(configure));
  }

  void Advance(ostrel::TimeDelta delta) { now_ += delta.InMicroseconds(); }

  // Waits for the registry's time to live to reach the cache entry of `name`.
  void WaitForLifetime(const std::string& name, ostrel::TimeDelta lifetime) {
    ostrel::Time expected = ostrel::Time::FromMicrosecondsSinceUnixEpoch(now_) + lifetime;
    for (bool done = false; !done; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      io_.RunAndWait([&] {
        const auto* entry = ipfs_handler_->cache().Get({ResolvedNameCache::kEthName, EnsNameHash(name)});
        done = entry && entry->expiry == expected;
      });
    }
  }

  TestHttpServer provider_;
  TestHttpServer gateway_;
  ostrel::net::TestIOThread io_;
  std::unique_ptr<URLRequestContext> context_;
  CryptoDomainProtocolHandler* ipfs_handler_ = nullptr;
  std::atomic<int64_t> now_{1'700'000'000'000'000};
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
};

TEST_F(CryptoDomainTest, OtherUrlsGoStraightToTheGateway) {
  struct Case {
    const char* url;
    const char* gateway_target;
  } cases[] = {
      {"ipfs://bafyabc/dir/page.html?x=1", "/ipfs/bafyabc/dir/page.html?x=1"},
      {"ipfs://user:secret@bafyabc:8080/", "/ipfs/bafyabc/"},
      // "ipns" names are never resolved on chain.
      {"ipns://example.eth/a", "/ipns/example.eth/a"},
  };
  for (const Case& c : cases) {
    FetchResult result = Fetch(c.url);
    EXPECT_EQ(result.net_error, ostrel::net::OK) << c.url;
    EXPECT_EQ(result.body, std::string("gateway:") + c.gateway_target) << c.url;
    EXPECT_EQ(result.mime_type, "text/html");
    EXPECT_EQ(result.response_code, 200);
  }
  EXPECT_TRUE(provider_.requests().empty());
}

TEST_F(CryptoDomainTest, EthNameResolvesThroughTheRegistryAndIsCachedForItsLifetime) {
  SetAnswer(kResolver, Result(ResolverAddress()));
  SetAnswer(kContentHash, Result(IpfsContentHash()));
  SetAnswer(kTtl, Result(Word(60)));

  FetchResult first = Fetch("ipfs://foo.eth/docs/?q=1");
  ASSERT_EQ(first.net_error, ostrel::net::OK);
  EXPECT_TRUE(first.body.starts_with("gateway:/ipfs/bafybei")) << first.body;
  EXPECT_TRUE(first.body.ends_with("/docs/?q=1")) << first.body;
  WaitForLifetime("foo.eth", ostrel::TimeDelta::FromSeconds(60));
  EXPECT_EQ(Calls(), (std::vector<std::string>{kResolver, kContentHash, kTtl}));

  const TestHttpServer::Request call = provider_.requests()[0];
  EXPECT_EQ(call.method, "POST");
  EXPECT_EQ(call.target, "/v3/0123456789abcdef0123456789abcdef");
  NameHash hash = EnsNameHash("foo.eth");
  EXPECT_EQ(
      call.body,
      "{\"jsonrpc\":\"2.0\",\"method\":\"eth_call\",\"params\":[{\"to\":\"0x00000000000C2E074EC69A0DFB2997BA6C7D2E1E"
      "\",\"data\":\"0x0178B8BF" +
          ostrel::HexEncode(hash.data(), hash.size()) + "\"},\"latest\"],\"id\":0}");
  bool json = false;
  for (const auto& [name, value] : call.headers) json |= name == "Content-Type" && value == "application/json";
  EXPECT_TRUE(json);
  // The content hash is asked of the resolver the registry named.
  EXPECT_NE(provider_.requests()[1].body.find("\"to\":\"0x1111111111111111111111111111111111111111\""),
            std::string::npos);

  Advance(ostrel::TimeDelta::FromSeconds(59));
  FetchResult cached = Fetch("ipfs://foo.eth/other");
  EXPECT_EQ(cached.net_error, ostrel::net::OK);
  EXPECT_TRUE(cached.body.ends_with("/other"));
  EXPECT_EQ(Calls().size(), 3u);

  Advance(ostrel::TimeDelta::FromSeconds(2));
  EXPECT_EQ(Fetch("ipfs://foo.eth/").net_error, ostrel::net::OK);
  EXPECT_EQ(Calls()[3], kResolver);
}

TEST_F(CryptoDomainTest, CryptoRedirectRecordIsAnsweredWithAnInternalRedirect) {
  std::string landing = gateway_.base_url() + "/landing";
  SetAnswer(kGetData, Result(CryptoRecords({"", "[\"https\",\"ipfs\"]", "QmHash", "", landing, ""})));
  ostrel::net::url_request::HttpRawRequestHeaders reported;
  FetchResult result = Fetch("ipfs://shop.crypto/cart?id=2", [&](URLRequest* request) {
    request->SetExtraRequestHeaderByName("Origin", "https://app.test", true);
    request->SetRequestHeadersCallback([&](ostrel::net::url_request::HttpRawRequestHeaders headers) {
      if (reported.request_line.empty()) reported = std::move(headers);
    });
  });
  ASSERT_EQ(result.net_error, ostrel::net::OK);
  EXPECT_EQ(result.body, "gateway:/landing");
  ASSERT_EQ(result.redirects.size(), 1u);
  const ostrel::net::HttpResponseHeaders& redirect = *result.redirects[0].headers;
  EXPECT_EQ(redirect.GetStatusLine(), "HTTP/1.1 307 Internal Redirect");
  std::string value;
  EXPECT_TRUE(redirect.GetNormalizedHeader("Location", &value));
  EXPECT_EQ(value, landing);
  EXPECT_TRUE(redirect.GetNormalizedHeader("Access-Control-Allow-Origin", &value));
  EXPECT_EQ(value, "https://app.test");
  EXPECT_TRUE(redirect.HasHeaderValue("Access-Control-Allow-Credentials", "true"));
  EXPECT_EQ(reported.request_line, "GET /cart?id=2 HTTP/1.1\r\n");
  ASSERT_FALSE(result.net_log.entries().empty());
  EXPECT_EQ(result.net_log.entries()[0].type, "URL_REQUEST_FAKE_RESPONSE_HEADERS_CREATED");

  // The records call: 4 selector bytes and 672 bytes of arguments.
  std::string body = provider_.requests()[0].body;
  size_t data = body.find("\"data\":\"0x") + 10;
  EXPECT_EQ(body.find('"', data) - data, 2 * (4 + 672u));
  EXPECT_EQ(body.find("\"to\":\"0xA6E7CEF2EDDEA66352FD68E5915B60BDBB7309F5\""), body.find("\"to\""));

  // Redirects are not cached.
  Fetch("ipfs://shop.crypto/");
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(CryptoDomainTest, CryptoIpfsRecordIsCachedForItsDnsTtl) {
  struct Case {
    const char* ttl;
    int64_t advance_seconds;
    bool cached;
  } cases[] = {
      {"60", 59, true}, {"60", 61, false}, {"0", 1, false}, {"-5", 0, false}, {"abc", 299, true}, {"", 301, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SetAnswer(kGetData, Result(CryptoRecords({c.ttl, "", "QmHash", "QmHtml", "https://elsewhere.test/", ""})));
    std::string url = "ipfs://name" + std::to_string(n++) + ".crypto/";
    FetchResult first = Fetch(url);
    EXPECT_EQ(first.body, "gateway:/ipfs/QmHash/") << c.ttl;
    size_t calls = Calls().size();
    Advance(ostrel::TimeDelta::FromSeconds(c.advance_seconds) + ostrel::TimeDelta::FromMicroseconds(1));
    EXPECT_EQ(Fetch(url).net_error, ostrel::net::OK);
    EXPECT_EQ(Calls().size(), c.cached ? calls : calls + 1) << "ttl " << c.ttl << " after " << c.advance_seconds;
  }
}

TEST_F(CryptoDomainTest, HostileOrBrokenAnswersFailTheResolution) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  auto content_hash = [](Bytes answer) {
    return std::map<std::string, std::string>{{kResolver, Result(ResolverAddress())}, {kContentHash, Result(answer)}};
  };
  struct Case {
    const char* what;
    std::map<std::string, std::string> answers;
    const char* host;
    int resolution_error;
  } cases[] = {
      {"empty result", {{kResolver, "{\"result\":\"0x\"}"}}, "a.eth", ostrel::net::ERR_INVALID_RESPONSE},
      {"error beside result",
       {{kResolver, "{\"result\":\"0x00\",\"error\":{}}"}},
       "a.eth",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"odd digits", {{kResolver, "{\"result\":\"0x000\"}"}}, "a.eth", ostrel::net::ERR_INVALID_RESPONSE},
      {"not json", {{kResolver, "<html>"}}, "a.eth", ostrel::net::ERR_INVALID_RESPONSE},
      {"no resolver", {{kResolver, Result(Bytes(32, 0))}}, "a.eth", ostrel::net::ERR_NAME_NOT_RESOLVED},
      {"31 bytes", {{kResolver, Result(Bytes(31, 1))}}, "a.eth", ostrel::net::ERR_INVALID_RESPONSE},
      {"33 bytes", {{kResolver, Result(Bytes(33, 0))}}, "a.eth", ostrel::net::ERR_INVALID_RESPONSE},
      {"offset past the end", content_hash(Concat({Word(64), AbiBytes("x")})), "a.eth",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"offset that wraps", content_hash(Concat({Word(kMax - 31), AbiBytes("x")})), "a.eth",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"huge length", content_hash(Concat({Word(32), Word(kMax - 16), Bytes(32, 0)})), "a.eth",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"empty value", content_hash(Concat({Word(32), Word(0)})), "a.eth", ostrel::net::ERR_INVALID_RESPONSE},
      {"unfinished namespace", content_hash(Concat({Word(32), AbiBytes("\xe3")})), "a.eth",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"ipns namespace", content_hash(Concat({Word(32), AbiBytes("\xe5\x01\x01")})), "a.eth",
       ostrel::net::ERR_NOT_IMPLEMENTED},
      {"records array past the end",
       {{kGetData, Result(Concat({Word(0), Word(0), Word(kMax - 31)}))}},
       "a.crypto",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"no records",
       {{kGetData, Result(Concat({Word(0), Word(0), Word(96), Word(0)}))}},
       "a.crypto",
       ostrel::net::ERR_NAME_NOT_RESOLVED},
      {"five records",
       {{kGetData, Result(CryptoRecords({"", "", "", "", ""}))}},
       "a.crypto",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"record offset that wraps",
       {{kGetData, Result(Concat({Word(0), Word(0), Word(96), Word(6), Word(kMax - 100), Bytes(5 * 32, 0)}))}},
       "a.crypto",
       ostrel::net::ERR_INVALID_RESPONSE},
      {"all records empty",
       {{kGetData, Result(CryptoRecords({"60", "", "", "", "", ""}))}},
       "a.crypto",
       ostrel::net::ERR_NAME_NOT_RESOLVED},
      {"redirect with a line break",
       {{kGetData, Result(CryptoRecords({"", "", "", "", "https://x/\r\nX: y", ""}))}},
       "a.crypto",
       ostrel::net::ERR_INVALID_RESPONSE},
  };
  for (const Case& c : cases) {
    for (const auto& [selector, body] : c.answers) SetAnswer(selector, body);
    FetchResult result = Fetch(std::string("ipfs://") + c.host + "/");
    EXPECT_EQ(result.net_error, ostrel::net::ERR_NAME_NOT_RESOLVED) << c.what;
    EXPECT_EQ(result.response_info.resolve_error_info.error, c.resolution_error) << c.what;
    EXPECT_FALSE(result.response_info.resolve_error_info.is_secure_network);
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.clear();
  }
  EXPECT_TRUE(gateway_.requests().empty());
}

TEST_F(CryptoDomainTest, NothingIsServedWithTheFlagOffOrResolvedWithoutAProvider) {
  BuildContext(false, provider_.base_url() + "/v3/0123456789abcdef0123456789abcdef");
  EXPECT_EQ(Fetch("ipfs://bafyabc/").net_error, ostrel::net::ERR_UNKNOWN_URL_SCHEME);
  EXPECT_EQ(Fetch("ipns://bafyabc/").net_error, ostrel::net::ERR_UNKNOWN_URL_SCHEME);

  BuildContext(true, "");
  FetchResult result = Fetch("ipfs://foo.eth/");
  EXPECT_EQ(result.net_error, ostrel::net::ERR_NAME_NOT_RESOLVED);
  EXPECT_EQ(result.response_info.resolve_error_info.error, ostrel::net::ERR_INVALID_URL);
  EXPECT_TRUE(provider_.requests().empty());
  EXPECT_TRUE(gateway_.requests().empty());
}

}  // namespace
