/*
 * Runs each HTTP/1.1 exchange over a fresh connection with Asio and Beast. The job's Start picks a
 * plain or TLS transaction, which resolves, connects, shakes hands if TLS, sends the request and
 * reads the headers, each completion starting the next step. After that, body bytes are delivered
 * only as ReadRawData asks for them. Results return through the transaction's raw job pointer,
 * which is nulled when the job is destroyed, while pending operations keep the transaction itself
 * alive.
 */
#include "ostrel/net/url_request/http_request_job.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <type_traits>

#include "ostrel/base/threading/io_context.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/asio_errors.h"
#include "ostrel/net/url_request/tls_client_config.h"
#include "ostrel/net/url_request/url_request.h"
#include "ostrel/net/url_request/url_request_context.h"

namespace ostrel::net::url_request {

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using boost::asio::ip::tcp;
using boost::system::error_code;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The parser's header limit; a longer header block fails the start with
// ERR_RESPONSE_HEADERS_TOO_BIG.
constexpr uint32_t kMaxHeaderBytes = 256 * 1024;

// The order of the set calls decides which value wins, since each replaces a field of the same
// name: extra headers can override Host and User-Agent, but Connection is set after them and stays
// "close". With an empty path and the query a=1 the target is "/?a=1".
http::request<http::string_body> MakeRequestMessage(const URLRequest& request) {
  const Url& url = request.url();
  std::string target = url.path().empty() ? "/" : url.path();
  if (!url.query().empty()) target += "?" + url.query();
  http::request<http::string_body> message(http::string_to_verb(request.method()), target, 11);
  // A method Beast has no verb for maps to unknown, so its text is stored instead.
  if (message.method() == http::verb::unknown) message.method_string(request.method());
  std::string host = url.host();
  if (url.port() != -1) host += ":" + std::to_string(url.port());
  message.set(http::field::host, host);
  if (!request.context()->user_agent().empty()) message.set(http::field::user_agent, request.context()->user_agent());
  for (const auto& [name, value] : request.extra_request_headers().headers()) message.set(name, value);
  message.set(http::field::connection, "close");
  message.body() = request.upload();
  // Sets Content-Length from the body. A POST with an empty upload goes through here too, so that
  // it announces a length of 0.
  if (!request.upload().empty() || request.method() == "POST") message.prepare_payload();
  return message;
}

// The raw header text of a parsed response.
std::string RawHeaders(const http::response_header<>& header) {
  // Rebuilds the status line from the parsed code and reason, such as "HTTP/1.1 404 Not Found", in
  // the line format ParseRawResponseHeaders splits.
  std::string raw = "HTTP/1.1 " + std::to_string(header.result_int()) + " " + std::string(header.reason()) + "\n";
  for (const auto& field : header) raw += std::string(field.name_string()) + ": " + std::string(field.value()) + "\n";
  return raw;
}

// The certificate verdict is looked at first, because the handshake error alone does not say why
// verification failed. Only when the verdict is X509_V_OK does the error's category separate a TLS
// protocol failure from a transport one.
int MapHandshakeError(const error_code& error, SSL* ssl) {
  long verify_result = SSL_get_verify_result(ssl);
  if (verify_result == X509_V_ERR_HOSTNAME_MISMATCH || verify_result == X509_V_ERR_IP_ADDRESS_MISMATCH)
    return ERR_CERT_COMMON_NAME_INVALID;
  if (verify_result != X509_V_OK) return ERR_CERT_AUTHORITY_INVALID;
  return error.category() == boost::asio::error::get_ssl_category() ? ERR_SSL_PROTOCOL_ERROR : MapAsioError(error);
}

}  // namespace

// The network side of a job; callbacks reach the job only while it lives.
class HttpRequestJob::Transaction {
 public:
  virtual ~Transaction() = default;
  virtual void Start() = 0;
  virtual int Read(std::shared_ptr<IOBuffer> buf, int buf_size) = 0;
  virtual void Cancel() = 0;

  // Not owned; null once cancelled, which is what makes late completions do nothing.
  HttpRequestJob* job = nullptr;
  LoadState load_state = LOAD_STATE_RESOLVING_HOST;
  std::shared_ptr<const HttpResponseHeaders> headers;
};

template <typename Stream>
class HttpRequestJob::StreamTransaction : public Transaction,
                                          public std::enable_shared_from_this<StreamTransaction<Stream>> {
 public:
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

  StreamTransaction(HttpRequestJob* owner, const URLRequest& request)
      : url_(request.url()), message_(MakeRequestMessage(request)), resolver_(*CurrentIoContext()) {
    job = owner;
    if constexpr (kTls) {
      stream_ = std::make_unique<Stream>(*CurrentIoContext(), request.context()->tls_client_config().context());
    } else {
      stream_ = std::make_unique<Stream>(*CurrentIoContext());
    }
    parser_.header_limit(kMaxHeaderBytes);
    // Lifts Beast's default cap on the body size, which would otherwise fail large downloads.
    parser_.body_limit(boost::none);
  }

  void Start() override {
    resolver_.async_resolve(url_.HostNoBrackets(), std::to_string(url_.EffectivePort()), tcp::resolver::numeric_service,
                            [self = Self()](const error_code& error, const tcp::resolver::results_type& results) {
                              if (auto* live = Live(self)) live->OnResolved(error, results);
                            });
  }

  int Read(std::shared_ptr<IOBuffer> buf, int buf_size) override {
    // A finished parser means the body has been fully delivered, or there was none, so the end is
    // reported at once. Otherwise the buffer is held until Complete, which reports through
    // ReadRawDataComplete.
    if (parser_.is_done()) return 0;
    read_buffer_ = std::move(buf);
    read_size_ = static_cast<size_t>(buf_size);
    ReadSome();
    return ERR_IO_PENDING;
  }

  // Clears the job pointer before closing, so that the handlers of aborted operations find no job
  // to report to. Those handlers still run later and release their references.
  void Cancel() override {
    job = nullptr;
    resolver_.cancel();
    error_code ignored;
    beast::get_lowest_layer(*stream_).socket().close(ignored);
  }

 private:
  // Asio operations use the stream until they complete, even after a
  // cancel, so each one keeps the transaction alive; only its step waits for
  // the job to still want it.
  std::shared_ptr<StreamTransaction> Self() { return this->shared_from_this(); }
  // Each handler must go through this check before its next step, since the steps use `job`
  // without testing it.
  static StreamTransaction* Live(const std::shared_ptr<StreamTransaction>& self) {
    return self->job ? self.get() : nullptr;
  }

  void OnResolved(const error_code& error, const tcp::resolver::results_type& results) {
    if (error) return Fail(ERR_NAME_NOT_RESOLVED);
    load_state = LOAD_STATE_CONNECTING;
    // Given the whole result list, the connect tries the endpoints in turn until one accepts.
    beast::get_lowest_layer(*stream_).async_connect(results,
                                                    [self = Self()](const error_code& error, const tcp::endpoint&) {
                                                      if (auto* live = Live(self)) live->OnConnected(error);
                                                    });
  }

  void OnConnected(const error_code& error) {
    if (error) return Fail(MapAsioError(error));
    beast::get_lowest_layer(*stream_).socket().set_option(tcp::no_delay(true));
    if constexpr (kTls) {
      load_state = LOAD_STATE_SSL_HANDSHAKE;
      std::string host = url_.HostNoBrackets();
      // Server name indication carries DNS names only, so it is left out for an IP address. It has
      // to be set before the handshake, whose first message contains it.
      if (!url_.HostIsIPAddress()) SSL_set_tlsext_host_name(stream_->native_handle(), host.c_str());
      stream_->set_verify_mode(ssl::verify_peer);
      stream_->set_verify_callback(ssl::host_name_verification(host));
      stream_->async_handshake(ssl::stream_base::client, [self = Self()](const error_code& error) {
        auto* live = Live(self);
        if (!live) return;
        if (error) return live->Fail(MapHandshakeError(error, live->stream_->native_handle()));
        live->Send();
      });
    } else {
      Send();
    }
  }

  void Send() {
    load_state = LOAD_STATE_SENDING_REQUEST;
    http::async_write(*stream_, message_, [self = Self()](const error_code& error, size_t) {
      if (auto* live = Live(self)) live->OnSent(error);
    });
  }

  void OnSent(const error_code& error) {
    if (error) return Fail(MapAsioError(error));
    load_state = LOAD_STATE_WAITING_FOR_RESPONSE;
    http::async_read_header(*stream_, buffer_, parser_, [self = Self()](const error_code& error, size_t) {
      if (auto* live = Live(self)) live->OnHeaders(error);
    });
  }

  void OnHeaders(const error_code& error) {
    // The header limit and end of stream errors belong to the same category as the parser's other
    // errors, so they must be tested before the category check below turns the rest into
    // ERR_INVALID_RESPONSE.
    if (error == http::error::header_limit) return Fail(ERR_RESPONSE_HEADERS_TOO_BIG);
    if (error == http::error::end_of_stream) return Fail(ERR_EMPTY_RESPONSE);
    if (error.category() == http::make_error_code(http::error::bad_version).category())
      return Fail(ERR_INVALID_RESPONSE);
    if (error) return Fail(MapAsioError(error));
    load_state = LOAD_STATE_READING_RESPONSE;
    // Stored before the notification because the job copies the headers from here. The
    // notification may destroy the job, so it comes last.
    headers = ParseRawResponseHeaders(RawHeaders(parser_.get().base()));
    job->OnTransactionHeaders();
  }

  // Points the parser's body at the caller's buffer; the parser advances the pointer and lowers
  // the size as it fills. `buffer_` may already hold body bytes that arrived along with the
  // headers, so the same one must be used.
  void ReadSome() {
    parser_.get().body().data = read_buffer_->data();
    parser_.get().body().size = read_size_;
    http::async_read_some(*stream_, buffer_, parser_, [self = Self()](const error_code& error, size_t) {
      if (auto* live = Live(self)) live->OnRead(error);
    });
  }

  void OnRead(error_code error) {
    // Signals that the caller's buffer is full, which counts as a successful read here.
    if (error == http::error::need_buffer) error = {};
    if (error) {
      // A body cut short becomes an error rather than 0, which would read as a normal end.
      Complete(error == http::error::end_of_stream || error == http::error::partial_message ? ERR_CONNECTION_CLOSED
                                                                                            : MapAsioError(error));
      return;
    }
    // The parser leaves the unused space in size: with 4096 offered and 3000 left, 1096 bytes were
    // read.
    size_t bytes = read_size_ - parser_.get().body().size;
    // Chunk framing alone yields no body bytes: read on.
    if (bytes == 0 && !parser_.is_done()) return ReadSome();
    Complete(static_cast<int>(bytes));
  }

  void Complete(int result) {
    // Released before reporting, because the report may start another read that stores a new
    // buffer here, or destroy the job.
    read_buffer_.reset();
    job->ReadRawDataComplete(result);
  }

  void Fail(int net_error) { job->NotifyStartError(net_error); }

  const Url url_;
  http::request<http::string_body> message_;
  tcp::resolver resolver_;
  std::unique_ptr<Stream> stream_;
  beast::flat_buffer buffer_;
  http::response_parser<http::buffer_body> parser_;
  std::shared_ptr<IOBuffer> read_buffer_;
  size_t read_size_ = 0;
};

HttpRequestJob::HttpRequestJob(URLRequest* request) : NetRequestJob(request) {}

// Cancelling detaches the transaction, which may outlive the job while operations are pending.
HttpRequestJob::~HttpRequestJob() {
  if (transaction_) transaction_->Cancel();
}

void HttpRequestJob::Start() {
  response_info_.request_time = Time::Now();
  if (request()->url().SchemeIs("https")) {
    transaction_ = std::make_shared<StreamTransaction<TlsStream>>(this, *request());
  } else {
    transaction_ = std::make_shared<StreamTransaction<PlainStream>>(this, *request());
  }
  // Started only once the shared pointer exists, since the handlers obtain their references
  // through shared_from_this.
  transaction_->Start();
}

void HttpRequestJob::OnTransactionHeaders() {
  // The response info is filled before the notification, after which the request may read it or
  // destroy the job.
  response_info_.response_time = Time::Now();
  response_info_.headers = transaction_->headers;
  NotifyHeadersComplete();
}

LoadState HttpRequestJob::GetLoadState() const { return transaction_ ? transaction_->load_state : LOAD_STATE_IDLE; }

void HttpRequestJob::GetResponseInfo(HttpResponseInfo* info) { *info = response_info_; }

// Drops parameters and the spaces before them: "text/html ; charset=utf-8" gives "text/html". A
// missing or empty type returns false.
bool HttpRequestJob::GetMimeType(std::string* mime_type) const {
  std::string content_type;
  if (!response_info_.headers || !response_info_.headers->GetNormalizedHeader("Content-Type", &content_type))
    return false;
  *mime_type = content_type.substr(0, content_type.find(';'));
  while (!mime_type->empty() && mime_type->back() == ' ') mime_type->pop_back();
  return !mime_type->empty();
}

// Fails with ERR_FAILED when called before Start has made a transaction.
int HttpRequestJob::ReadRawData(std::shared_ptr<IOBuffer> buf, int buf_size) {
  return transaction_ ? transaction_->Read(std::move(buf), buf_size) : ERR_FAILED;
}

// Accepts every request without looking at its scheme, so it never returns null.
std::unique_ptr<NetRequestJob> HttpProtocolHandler::MaybeCreateJob(URLRequest* request) {
  return std::make_unique<HttpRequestJob>(request);
}

}  // namespace ostrel::net::url_request
