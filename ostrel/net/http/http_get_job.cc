/*
 * Fetches one http URL with a single GET on a connection of its own and reports the result through
 * a callback. Start leads to name lookup, connection, writing the request and then a loop of
 * reading and parsing, and the ways to end meet in Finish. Impl holds the state and is shared,
 * while pending callbacks hold weak pointers to it, so destroying the job makes them do nothing.
 * Socket calls may finish at once or later, and Then and Continue lead both cases to the same
 * step.
 */
#include "ostrel/net/http/http_get_job.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <limits>
#include <utility>

#include "ostrel/base/threading/io_context.h"
#include "ostrel/net/base/address_list.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/socket/asio_errors.h"
#include "ostrel/net/socket/io_buffer.h"
#include "ostrel/net/socket/tcp_client_socket.h"

namespace ostrel::net {

namespace {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;
using boost::system::error_code;

constexpr int kReadSize = 16384;
constexpr uint32_t kMaxHeaderBytes = 256 * 1024;

// A path "/status" with the query "ready" gives "GET /status?ready HTTP/1.1". The Host line
// carries a port unless the URL's port is -1. "Connection: close" asks the server to end the
// connection after the response, as the job sends no second request.
std::string FormatRequest(const Url& url, const std::string& user_agent) {
  std::string target = url.path().empty() ? "/" : url.path();
  if (!url.query().empty()) target += "?" + url.query();
  std::string host = url.host();
  if (url.port() != -1) host += ":" + std::to_string(url.port());
  std::string user_agent_line = user_agent.empty() ? "" : "User-Agent: " + user_agent + "\r\n";
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + user_agent_line + "Connection: close\r\n\r\n";
}

}  // namespace

struct HttpGetJob::Impl : std::enable_shared_from_this<Impl> {
  Impl(ResourceRequest request, std::string user_agent)
      : timer(*CurrentIoContext()),
        resolver(*CurrentIoContext()),
        request(std::move(request)),
        user_agent(std::move(user_agent)) {
    // The largest value lifts the parser's default limit on the body size; the header keeps a
    // limit of its own.
    parser.body_limit(std::numeric_limits<uint64_t>::max());
    parser.header_limit(kMaxHeaderBytes);
    // Lets one put() go on from the header into the body instead of stopping at the end of the
    // header.
    parser.eager(true);
  }

  void Start();
  void OnResolved(const error_code& error, const tcp::resolver::results_type& results);
  void OnConnected(int rv);
  void WriteRest();
  void OnWritten(int rv);
  void ReadMore();
  void OnRead(int rv);
  // Hands the bytes read so far to the parser; finishes or reads on.
  void Parse();
  void Finish(int net_error);
  void Cancel();

  // A socket callback that runs `step` unless the job is gone.
  CompletionOnceCallback Continue(void (Impl::*step)(int)) {
    // The weak pointer lets a pending callback outlive the job without prolonging it. The locked
    // pointer keeps Impl alive through the step, which may run the caller's callback and so
    // destroy the job.
    return [weak = weak_from_this(), step](int rv) {
      if (auto self = weak.lock()) (self.get()->*step)(rv);
    };
  }
  // Runs `step` with the result of a socket call, at once when it already
  // has one.
  void Then(int rv, void (Impl::*step)(int)) {
    // With ERR_IO_PENDING the callback from Continue runs the step later; running it here too
    // would run it twice.
    if (rv != ERR_IO_PENDING) (this->*step)(rv);
  }

  boost::asio::steady_timer timer;
  tcp::resolver resolver;
  std::unique_ptr<TCPClientSocket> socket;
  const ResourceRequest request;
  const std::string user_agent;
  URLLoaderCompletionCallback finished;
  std::shared_ptr<DrainableIOBuffer> request_bytes;
  std::shared_ptr<IOBuffer> read_buffer = std::make_shared<IOBuffer>(kReadSize);
  // Bytes received but not yet used by the parser, kept between reads.
  std::string unparsed;
  http::response_parser<http::string_body> parser;
};

void HttpGetJob::Impl::Start() {
  const Url& url = request.url;
  int invalid = !url.is_valid() ? ERR_INVALID_URL : !url.SchemeIs("http") ? ERR_DISALLOWED_URL_SCHEME : OK;
  if (invalid != OK) {
    // Posted so that the caller's callback runs after Start has returned, not inside it.
    boost::asio::post(timer.get_executor(), [weak = weak_from_this(), invalid] {
      if (auto self = weak.lock()) self->Finish(invalid);
    });
    return;
  }
  // One deadline covers lookup, connection, request and response; progress does not extend it.
  timer.expires_after(std::chrono::microseconds(request.timeout.InMicroseconds()));
  timer.async_wait([weak = weak_from_this()](const error_code& error) {
    // Cancelling the timer also runs this handler, with an error set, and that is not a timeout.
    auto self = weak.lock();
    if (self && !error) self->Finish(ERR_TIMED_OUT);
  });
  // numeric_service makes the resolver read the port as a number and not look it up as a service
  // name.
  resolver.async_resolve(
      url.HostNoBrackets(), std::to_string(url.EffectivePort()), tcp::resolver::numeric_service,
      [weak = weak_from_this()](const error_code& error, const tcp::resolver::results_type& results) {
        if (auto self = weak.lock()) self->OnResolved(error, results);
      });
}

void HttpGetJob::Impl::OnResolved(const error_code& error, const tcp::resolver::results_type& results) {
  if (error) {
    Finish(error == boost::asio::error::operation_aborted ? ERR_ABORTED : ERR_NAME_NOT_RESOLVED);
    return;
  }
  AddressList addresses;
  for (const auto& entry : results) {
    IPEndPoint endpoint;
    // Results that cannot be turned into an IPEndPoint are left out.
    if (endpoint.FromSockAddr(entry.endpoint().data(), static_cast<socklen_t>(entry.endpoint().size())))
      addresses.push_back(endpoint);
  }
  addresses.Deduplicate();
  socket = std::make_unique<TCPClientSocket>(std::move(addresses));
  Then(socket->Connect(Continue(&Impl::OnConnected)), &Impl::OnConnected);
}

void HttpGetJob::Impl::OnConnected(int rv) {
  if (rv != OK) {
    Finish(rv);
    return;
  }
  std::string bytes = FormatRequest(request.url, user_agent);
  // The size must be taken before bytes is moved from on the next line.
  size_t size = bytes.size();
  request_bytes = std::make_shared<DrainableIOBuffer>(std::make_shared<StringIOBuffer>(std::move(bytes)), size);
  WriteRest();
}

void HttpGetJob::Impl::WriteRest() {
  Then(socket->Write(request_bytes, static_cast<int>(request_bytes->BytesRemaining()), Continue(&Impl::OnWritten)),
       &Impl::OnWritten);
}

void HttpGetJob::Impl::OnWritten(int rv) {
  if (rv < 0) {
    Finish(rv);
    return;
  }
  // A write may take just part of the request. After 100 of 150 bytes, the buffer has 50 remaining
  // and WriteRest sends those.
  request_bytes->DidConsume(static_cast<size_t>(rv));
  if (request_bytes->BytesRemaining() > 0) {
    WriteRest();
  } else {
    ReadMore();
  }
}

void HttpGetJob::Impl::ReadMore() {
  Then(socket->Read(read_buffer, kReadSize, Continue(&Impl::OnRead)), &Impl::OnRead);
}

void HttpGetJob::Impl::OnRead(int rv) {
  if (rv < 0) {
    Finish(rv);
    return;
  }
  if (rv == 0) {
    // The parser would take an end before any byte for a complete response.
    if (!parser.got_some()) {
      Finish(ERR_EMPTY_RESPONSE);
      return;
    }
    // A response without a length ends with the connection.
    error_code error;
    parser.put_eof(error);
    if (!error && parser.is_done()) {
      Finish(OK);
    } else {
      // With a complete header the body was cut short; without one there is no usable response.
      Finish(parser.is_header_done() ? ERR_CONNECTION_CLOSED : ERR_EMPTY_RESPONSE);
    }
    return;
  }
  // Appended, not assigned, because the parser may have left the start of an unfinished element
  // from the previous read.
  unparsed.append(read_buffer->data(), static_cast<size_t>(rv));
  Parse();
}

// Feeds the parser until it is done, needs more data or fails. Bytes after the end of the response
// are ignored.
void HttpGetJob::Impl::Parse() {
  while (!unparsed.empty() && !parser.is_done()) {
    error_code error;
    size_t used = parser.put(boost::asio::buffer(unparsed), error);
    unparsed.erase(0, used);
    // Not a failure: the unused bytes stay in unparsed, and the next read adds to them.
    if (error == http::error::need_more) break;
    if (error) {
      Finish(error == http::error::header_limit ? ERR_RESPONSE_HEADERS_TOO_BIG : ERR_INVALID_RESPONSE);
      return;
    }
  }
  if (parser.is_done()) {
    Finish(OK);
  } else {
    ReadMore();
  }
}

void HttpGetJob::Impl::Finish(int net_error) {
  // Without a callback there is nobody to tell, as after the destructor has reset it.
  if (!finished) return;
  // Stops the timer, the lookup and the socket before the caller hears of the result.
  Cancel();
  URLLoaderResult result;
  result.net_error = net_error;
  // The status is reported for failures too, if the header was complete, for example when the body
  // timed out. The body is handed over on success alone.
  if (parser.is_header_done()) result.http_status_code = static_cast<int>(parser.get().result_int());
  if (net_error == OK) result.body = std::move(parser.get().body());
  // Must stay last, since the callback may destroy the job.
  std::move(finished).Run(std::move(result));
}

void HttpGetJob::Impl::Cancel() {
  timer.cancel();
  resolver.cancel();
  socket.reset();
}

HttpGetJob::HttpGetJob(ResourceRequest request, std::string user_agent)
    : impl_(std::make_shared<Impl>(std::move(request), std::move(user_agent))) {}

HttpGetJob::~HttpGetJob() {
  // Reset before cancelling, so that destroying the job does not run the caller's callback.
  impl_->finished.Reset();
  impl_->Cancel();
}

void HttpGetJob::Start(URLLoaderCompletionCallback finished) {
  impl_->finished = std::move(finished);
  impl_->Start();
}

void HttpGetJob::Abort(int net_error) {
  // Keeps the job's state alive while `finished` may destroy the job.
  std::shared_ptr<Impl> impl = impl_;
  impl->Finish(net_error);
}

}  // namespace ostrel::net
