/*
 * Runs a small blocking server on a loopback port for tests. The constructor opens the listening
 * socket, prepares TLS if asked, queues the first accept and only then starts the thread that runs
 * the io_context. On that thread each accepted connection goes through Serve and Exchange to the
 * end before the next accept is queued, so connections are handled one at a time. The test's
 * thread shares the recorded requests with it, under a mutex.
 */
#include "ostrel/net/url_request/test/test_http_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <thread>

#include "ostrel/base/logging.h"

namespace ostrel::net::url_request {

namespace {

namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using boost::asio::ip::tcp;

struct SelfSignedCertificate {
  std::string certificate_pem;
  std::string key_pem;
};

// Runs a PEM writer against a memory BIO. The bytes belong to the BIO, so they are copied into the
// string before BIO_free.
std::string ToPem(int (*write)(BIO*, void*), void* object) {
  BIO* bio = BIO_new(BIO_s_mem());
  CHECK(write(bio, object) == 1);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

SelfSignedCertificate MakeSelfSignedCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  CHECK(key);
  X509* cert = X509_new();
  // X.509 versions count from zero: 2 means version 3, which extensions such as the one below
  // require.
  X509_set_version(cert, 2);
  // Certificates of several servers may be trusted at once: a subject of
  // its own for each keeps the trust store's lookups apart.
  uint32_t serial = 0;
  CHECK(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof(serial)) == 1);
  // Keeps 31 bits, so the serial is not negative even where long has 32 bits: 0xffffffff becomes
  // 0x7fffffff.
  serial &= 0x7fffffff;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  std::string common_name = "Velmora test server " + std::to_string(serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                             -1, 0);
  // Issuer and subject are the same name, and the key below also signs, which makes the
  // certificate self-signed.
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // base_url uses the IP address, so a client checking the host needs the IP entry; the DNS entry
  // covers localhost.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  CHECK(san);
  // X509_add_ext stores a copy, so the extension is still ours to free.
  X509_add_ext(cert, san, -1);
  X509_EXTENSION_free(san);
  // Signing comes last because the signature covers every field set above. The call returns the
  // signature's size, hence "> 0".
  CHECK(X509_sign(cert, key, EVP_sha256()) > 0);
  SelfSignedCertificate result;
  result.certificate_pem =
      ToPem([](BIO* bio, void* x) { return PEM_write_bio_X509(bio, static_cast<X509*>(x)); }, cert);
  result.key_pem = ToPem(
      [](BIO* bio, void* k) {
        return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
      },
      key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return result;
}

}  // namespace

struct TestHttpServer::Impl {
  // Port 0 lets the system choose a free port. The acceptor is bound and listening once
  // constructed, so clients can connect before the thread runs.
  Impl(Kind kind, Handler handler)
      : handler(std::move(handler)), acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    if (kind == Kind::kHttps) {
      SelfSignedCertificate certificate = MakeSelfSignedCertificate();
      certificate_pem = certificate.certificate_pem;
      tls = std::make_unique<ssl::context>(ssl::context::tls_server);
      tls->use_certificate_chain(boost::asio::buffer(certificate.certificate_pem));
      tls->use_private_key(boost::asio::buffer(certificate.key_pem), ssl::context::pem);
    }
    // Must precede run(), which returns at once when no work is pending.
    Accept();
    thread = std::thread([this] { io.run(); });
  }

  // stop() makes run() return after the current handler, so join() waits for a connection being
  // served. The members it uses are destroyed only afterwards.
  ~Impl() {
    io.stop();
    thread.join();
  }

  void Accept() {
    acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
      if (error) return;
      Serve(std::move(socket));
      Accept();
    });
  }

  // Blocks until the connection is done; the socket closes when its owner goes out of scope. A
  // failed handshake skips Exchange, so nothing is recorded.
  void Serve(tcp::socket socket) {
    boost::system::error_code error;
    socket.set_option(tcp::no_delay(true), error);
    if (tls) {
      ssl::stream<tcp::socket> stream(std::move(socket), *tls);
      stream.handshake(ssl::stream_base::server, error);
      if (!error) Exchange(stream);
      stream.shutdown(error);
    } else {
      Exchange(socket);
    }
  }

  template <typename Stream>
  void Exchange(Stream& stream) {
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> message;
    boost::system::error_code error;
    http::read(stream, buffer, message, error);
    if (error) return;
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = message.body();
    {
      // The request is recorded before it is answered, so a client holding the response finds it
      // in requests(). The lock ends before the handler runs, which may therefore call requests()
      // itself.
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(request);
    }
    std::string response = handler(request);
    // An empty answer writes nothing: the client sees the connection close without a response.
    boost::asio::write(stream, boost::asio::buffer(response), error);
  }

  const Handler handler;
  // Declared before the acceptor, which is built on it and must be destroyed first.
  boost::asio::io_context io;
  tcp::acceptor acceptor;
  // Null for plain HTTP; Serve and base_url choose by it.
  std::unique_ptr<ssl::context> tls;
  std::string certificate_pem;
  mutable std::mutex mutex;
  std::vector<Request> requests;
  std::thread thread;
};

TestHttpServer::TestHttpServer(Kind kind, Handler handler) : impl_(std::make_unique<Impl>(kind, std::move(handler))) {}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
TestHttpServer::~TestHttpServer() = default;

int TestHttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string TestHttpServer::base_url() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

const std::string& TestHttpServer::certificate_pem() const { return impl_->certificate_pem; }

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

// The length counts bytes of the body, and "Connection: close" matches the single exchange per
// connection.
std::string TestHttpServer::Response(int code, const std::string& content_type, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace ostrel::net::url_request
