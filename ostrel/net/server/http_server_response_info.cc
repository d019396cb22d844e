/*
 * Builds a response from status, headers and body, and turns it into the bytes for the wire.
 */
#include "ostrel/net/server/http_server_response_info.h"

#include <boost/beast/http/status.hpp>
#include <ostream>  // the boost string_view below needs it first
#include <utility>

namespace ostrel::net {

HttpServerResponseInfo::HttpServerResponseInfo(int status_code) : status_code_(status_code) {}
HttpServerResponseInfo::HttpServerResponseInfo(const HttpServerResponseInfo&) = default;
HttpServerResponseInfo& HttpServerResponseInfo::operator=(const HttpServerResponseInfo&) = default;
HttpServerResponseInfo::HttpServerResponseInfo(HttpServerResponseInfo&&) noexcept = default;
HttpServerResponseInfo& HttpServerResponseInfo::operator=(HttpServerResponseInfo&&) noexcept = default;
HttpServerResponseInfo::~HttpServerResponseInfo() = default;

HttpServerResponseInfo HttpServerResponseInfo::CreateFor404() { return HttpServerResponseInfo(404); }

HttpServerResponseInfo HttpServerResponseInfo::CreateFor500(const std::string& body) {
  HttpServerResponseInfo response(500);
  response.SetBody(body, "text/html");
  return response;
}

void HttpServerResponseInfo::AddHeader(const std::string& name, const std::string& value) {
  // Appends and does not replace: a name added twice goes out as two lines, in the order added.
  headers_.emplace_back(name, value);
}

void HttpServerResponseInfo::SetBody(std::string body, const std::string& content_type) {
  body_ = std::move(body);
  AddHeader("Content-Type", content_type);
}

std::string HttpServerResponseInfo::Serialize() const {
  std::string reason(boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status_code_)));
  std::string out;
  // The 256 is room for the status line and a few headers, so that a large body is copied into the
  // buffer without growing it; longer heads still fit, at the price of a reallocation.
  out.reserve(body_.size() + 256);
  out += "HTTP/1.1 " + std::to_string(status_code_) + " " + reason + "\r\n";
  for (const auto& [name, value] : headers_) out += name + ": " + value + "\r\n";
  // Comes after the added headers, and its second line break ends the head. An empty body gives
  // "Content-Length: 0".
  out += "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
  out += body_;
  return out;
}

}  // namespace ostrel::net
