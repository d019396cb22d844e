#include "velmoradriver/crypto_domain/eth_call_fetcher.h"

#include "ostrel/base/json/json_reader.h"
#include "ostrel/base/json/values.h"
#include "ostrel/base/strings/string_number_conversions.h"
#include "ostrel/net/base/net_errors.h"

namespace url_request = ostrel::net::url_request;

namespace {

constexpr int kReadSize = 4096;

// The decoded "result" of a plain JSON-RPC answer: a dictionary with a
// string "result" of at least one byte and no "error".
bool ParseResult(const std::string& text, std::vector<uint8_t>* bytes) {
  std::unique_ptr<ostrel::Value> value = ostrel::JsonReader::Read(text);
  const ostrel::DictionaryValue* dict = value ? value->GetIfDict() : nullptr;
  if (!dict || dict->HasKey("error")) return false;
  const ostrel::Value* result = dict->FindKeyOfType("result", ostrel::Value::Type::STRING);
  if (!result) return false;
  const std::string& hex = result->GetString();
  if (hex.size() < 3 || hex.size() % 2 != 0 || hex.compare(0, 2, "0x") != 0) return false;
  return ostrel::HexStringToBytes(std::string_view(hex).substr(2), bytes);
}

}  // namespace

EthCallFetcher::EthCallFetcher(const ostrel::Url& endpoint, uint32_t selector, const EthAddress& contract,
                               std::span<const uint8_t> arguments, url_request::URLRequestContext* context,
                               url_request::RequestPriority priority,
                               url_request::NetworkTrafficAnnotationTag traffic_annotation)
    : request_(context->CreateRequest(endpoint, priority, this, traffic_annotation)),
      buffer_(std::make_shared<ostrel::net::IOBuffer>(kReadSize)) {
  request_->set_method("POST");
  request_->SetExtraRequestHeaderByName("Content-Type", "application/json", true);
  request_->set_upload(MakeBody(selector, contract, arguments));
}

EthCallFetcher::~EthCallFetcher() = default;

std::string EthCallFetcher::MakeBody(uint32_t selector, const EthAddress& contract,
                                     std::span<const uint8_t> arguments) {
  const uint8_t selector_bytes[4] = {static_cast<uint8_t>(selector >> 24), static_cast<uint8_t>(selector >> 16),
                                     static_cast<uint8_t>(selector >> 8), static_cast<uint8_t>(selector)};
  return "{\"jsonrpc\":\"2.0\",\"method\":\"eth_call\",\"params\":[{\"to\":\"0x" +
         ostrel::HexEncode(contract.data(), contract.size()) + "\",\"data\":\"0x" +
         ostrel::HexEncode(selector_bytes, sizeof(selector_bytes)) +
         ostrel::HexEncode(arguments.data(), arguments.size()) + "\"},\"latest\"],\"id\":0}";
}

void EthCallFetcher::set_callbacks(ResultCallback on_result, FailureCallback on_failure) {
  on_result_ = std::move(on_result);
  on_failure_ = std::move(on_failure);
}

void EthCallFetcher::Start() { request_->Start(); }

void EthCallFetcher::OnResponseStarted(url_request::URLRequest* /*request*/, int net_error) {
  if (net_error != ostrel::net::OK) return Fail(net_error);
  ReadOn(request_->Read(buffer_, kReadSize));
}

void EthCallFetcher::OnReadCompleted(url_request::URLRequest* /*request*/, int bytes_read) { ReadOn(bytes_read); }

void EthCallFetcher::ReadOn(int result) {
  while (result > 0) {
    response_.append(buffer_->data(), static_cast<size_t>(result));
    result = request_->Read(buffer_, kReadSize);
  }
  if (result == ostrel::net::ERR_IO_PENDING) return;
  if (result < 0) return Fail(result);
  OnComplete();
}

void EthCallFetcher::OnComplete() {
  std::vector<uint8_t> bytes;
  if (!ParseResult(response_, &bytes)) return Fail(ostrel::net::ERR_INVALID_RESPONSE);
  on_failure_.Reset();
  ResultCallback on_result = std::move(on_result_);
  std::move(on_result).Run(std::move(bytes));
}

void EthCallFetcher::Fail(int net_error) {
  on_result_.Reset();
  FailureCallback on_failure = std::move(on_failure_);
  std::move(on_failure).Run(net_error);
}
