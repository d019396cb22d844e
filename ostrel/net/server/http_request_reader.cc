#include "ostrel/net/server/http_request_reader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <cstring>
#include <utility>

#include "ostrel/base/logging.h"
#include "ostrel/base/strings/string_util.h"
#include "ostrel/net/server/http_server_response_info.h"

namespace ostrel::net {

namespace {

namespace http = boost::beast::http;
using boost::system::error_code;

constexpr char kChunkLineTooLong[] = "malformed request: chunk line or trailer too long";

// Reads start at this size and grow with the message.
constexpr size_t kFirstReadSize = 64 * 1024;

}  // namespace

std::string ClosingResponse(int status_code, const std::string& message) {
  HttpServerResponseInfo response(status_code);
  response.SetBody(message, "text/plain");
  response.AddHeader("Connection", "close");
  return response.Serialize();
}

// Parses one request straight into the info handed on. It puts no size limit
// on a single field (the head as a whole is bounded). Bodies of known length
// are read past it, chunked ones through it.
class HttpRequestReader::Parser : public http::basic_parser<true> {
 public:
  explicit Parser(const IPEndPoint& peer) { info_.peer = peer; }

  HttpServerRequestInfo& info() { return info_; }

 private:
  void on_request_impl(http::verb, boost::beast::string_view method, boost::beast::string_view target, int,
                       error_code&) override {
    info_.method.assign(method.data(), method.size());
    info_.path.assign(target.data(), target.size());
  }
  void on_response_impl(int, boost::beast::string_view, int, error_code&) override {}
  void on_field_impl(http::field, boost::beast::string_view name, boost::beast::string_view value,
                     error_code&) override {
    auto [it, inserted] = info_.headers.try_emplace(ToLowerASCII(std::string_view(name.data(), name.size())));
    if (!inserted) it->second += ",";
    it->second.append(value.data(), value.size());
  }
  // Only a single, final "chunked" frames a request body. Any other coding
  // leaves its end unknown, and a length beside it is ambiguous: reading on
  // would take the body for the next request.
  void on_header_impl(error_code& error) override {
    const auto coding = info_.headers.find("transfer-encoding");
    if (coding == info_.headers.end()) return;
    if (!EqualsCaseInsensitiveASCII(TrimString(coding->second, " \t", TRIM_ALL), "chunked") ||
        info_.headers.count("content-length")) {
      error = http::error::bad_transfer_encoding;
    }
  }
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  size_t on_body_impl(boost::beast::string_view body, error_code&) override {
    info_.data.append(body.data(), body.size());
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, error_code&) override {}
  size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, error_code& error) override {
    return on_body_impl(body, error);
  }
  void on_finish_impl(error_code&) override {}

  HttpServerRequestInfo info_;
};

HttpRequestReader::HttpRequestReader(const IPEndPoint& peer) : peer_(peer) {}

HttpRequestReader::~HttpRequestReader() = default;

void HttpRequestReader::StartRequest() {
  parser_ = std::make_unique<Parser>(peer_);
  parser_->body_limit(kMaxBodySize);
  parser_->eager(false);
  head_size_ = 0;
  head_reported_ = false;
  reading_known_length_body_ = false;
  body_size_ = 0;
  body_received_ = 0;
}

HttpRequestReader::Step HttpRequestReader::Advance() {
  CHECK(!stopped_);
  if (!parser_) StartRequest();
  if (reading_known_length_body_) return body_received_ == body_size_ ? Step::kRequest : Step::kNeedBytes;
  return ParseHeadAndChunks();
}

HttpRequestReader::Step HttpRequestReader::ParseHeadAndChunks() {
  while (!parser_->is_header_done() || (parser_->chunked() && !parser_->is_done())) {
    if (buffered_size() == 0) return Step::kNeedBytes;
    // The parser bounds what one call is given, and a head may come in
    // several: the bound is what is left of the head's.
    error_code error;
    if (!parser_->is_header_done() && head_size_ >= head_limit_) {
      error = http::error::header_limit;
    } else {
      if (!parser_->is_header_done()) parser_->header_limit(static_cast<uint32_t>(head_limit_ - head_size_));
      const size_t used = parser_->put(boost::asio::const_buffer(buffered().data(), buffered_size()), error);
      if (!head_reported_) head_size_ += used;
      Consume(used);
    }
    if (error == http::error::need_more) {
      // What waits for its end is bounded here, exactly: the parser's own
      // bound of a head is loose across calls, and it bounds neither a
      // chunk's line nor the trailer.
      if (!parser_->is_header_done() && head_size_ + buffered_size() >= head_limit_) error = http::error::header_limit;
      if (parser_->is_header_done() && buffered_size() >= head_limit_)
        return Refuse(ClosingResponse(400, kChunkLineTooLong));
      if (error == http::error::need_more) return Step::kNeedBytes;
    }
    // A length after "chunked" is the parser's error of a bad length.
    if (error == http::error::bad_content_length && parser_->chunked()) error = http::error::bad_transfer_encoding;
    if (error == http::error::body_limit || error == http::error::bad_content_length)
      return Refuse(HttpServerResponseInfo::CreateFor500(kBodyTooBigMessage).Serialize());
    if (error == http::error::header_limit) {
      // Without the end of the request line, the target is what is too long.
      const bool request_line_ended =
          !parser_->info().method.empty() || buffered().find('\n') != std::string_view::npos;
      return Refuse(request_line_ended ? ClosingResponse(431, "request head too large")
                                       : ClosingResponse(414, "request target too long"));
    }
    if (error) return Refuse(ClosingResponse(400, "malformed request: " + error.message()));
    if (parser_->is_header_done() && !head_reported_) {
      if (parser_->info().path.size() > kMaxTargetSize) return Refuse(ClosingResponse(414, "request target too long"));
      if (head_size_ > head_limit_) return Refuse(ClosingResponse(431, "request head too large"));
      head_reported_ = true;
      // Chunks are parsed as they come, each put taking what it can.
      parser_->eager(true);
      return Step::kHead;
    }
  }
  return parser_->is_done() ? Step::kRequest : StartKnownLengthBody();
}

HttpRequestReader::Step HttpRequestReader::StartKnownLengthBody() {
  reading_known_length_body_ = true;
  body_size_ = static_cast<size_t>(*parser_->content_length());
  body_received_ = std::min(body_size_, buffered_size());
  std::string& body = parser_->info().data;
  // Address space only: pages become resident as the body arrives, so a
  // length announced but never sent costs little, and the string never moves
  // while it grows.
  body.reserve(body_size_);
  body.assign(buffered().data(), body_received_);
  Consume(body_received_);
  return body_received_ == body_size_ ? Step::kRequest : Step::kNeedBytes;
}

std::span<char> HttpRequestReader::ReadBuffer() {
  CHECK(!stopped_);
  if (!reading_known_length_body_) {
    // What is left moves to the front, so the buffer only grows for a head
    // or a pipeline that does not fit.
    buffer_.erase(0, buffered_begin_);
    buffered_end_ -= buffered_begin_;
    buffered_begin_ = 0;
    buffer_.resize(buffered_end_ + std::max(kFirstReadSize, buffered_end_));
    return std::span<char>(buffer_).subspan(buffered_end_);
  }
  // Each read may take as much again as has arrived.
  std::string& body = parser_->info().data;
  if (body.size() == body_received_)
    body.resize(std::min(body_size_, body_received_ + std::max(kFirstReadSize, body_received_)));
  return std::span<char>(body).subspan(body_received_);
}

void HttpRequestReader::Commit(size_t size) {
  if (reading_known_length_body_) {
    body_received_ += size;
  } else {
    buffered_end_ += size;
  }
}

const HttpServerRequestInfo& HttpRequestReader::head() const {
  CHECK(parser_ && head_reported_);
  return parser_->info();
}

HttpServerRequestInfo HttpRequestReader::TakeRequest(bool* keep_alive) {
  CHECK(parser_ && head_reported_);
  *keep_alive = parser_->keep_alive();
  HttpServerRequestInfo info = std::move(parser_->info());
  info.data.resize(reading_known_length_body_ ? body_received_ : info.data.size());
  parser_.reset();
  return info;
}

HttpRequestReader::Step HttpRequestReader::Refuse(std::string response) {
  refusal_ = std::move(response);
  Stop();
  return Step::kRefusal;
}

std::string HttpRequestReader::TakeRefusal() {
  CHECK(refusal_);
  std::string refusal = std::move(*refusal_);
  refusal_.reset();
  return refusal;
}

void HttpRequestReader::Stop() {
  stopped_ = true;
  parser_.reset();
  // Frees the bytes: assigning an empty string would keep the capacity.
  std::string().swap(buffer_);
  buffered_begin_ = buffered_end_ = 0;
}

std::optional<HttpServerRequestInfo> ParseHttpRequest(std::string_view bytes) {
  HttpRequestReader reader((IPEndPoint()));
  for (;;) {
    switch (reader.Advance()) {
      case HttpRequestReader::Step::kHead:
        break;
      case HttpRequestReader::Step::kRequest: {
        bool keep_alive;
        return reader.TakeRequest(&keep_alive);
      }
      case HttpRequestReader::Step::kRefusal:
        return std::nullopt;
      case HttpRequestReader::Step::kNeedBytes: {
        if (bytes.empty()) return std::nullopt;
        std::span<char> buffer = reader.ReadBuffer();
        const size_t size = std::min(buffer.size(), bytes.size());
        std::memcpy(buffer.data(), bytes.data(), size);
        reader.Commit(size);
        bytes.remove_prefix(size);
        break;
      }
    }
  }
}

}  // namespace ostrel::net
