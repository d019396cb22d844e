#ifndef VELMORADRIVER_CRYPTO_DOMAIN_ETH_CALL_FETCHER_H_
#define VELMORADRIVER_CRYPTO_DOMAIN_ETH_CALL_FETCHER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/net/socket/io_buffer.h"
#include "ostrel/net/url_request/url_request.h"
#include "ostrel/net/url_request/url_request_context.h"

using EthAddress = std::array<uint8_t, 20>;

// One JSON-RPC "eth_call" of a read-only contract function at the provider
// endpoint. The answer's "result" bytes go to the result callback; a failed
// request, or an answer that is not a plain result, to the failure callback
// with a net error. Each callback is the fetcher's last act and may destroy
// it; destroying the fetcher cancels the call.
class EthCallFetcher : public ostrel::net::url_request::URLRequest::Delegate {
 public:
  using ResultCallback = ostrel::OnceCallback<void(std::vector<uint8_t>)>;
  using FailureCallback = ostrel::OnceCallback<void(int)>;

  EthCallFetcher(const ostrel::Url& endpoint, uint32_t selector, const EthAddress& contract,
                 std::span<const uint8_t> arguments, ostrel::net::url_request::URLRequestContext* context,
                 ostrel::net::url_request::RequestPriority priority,
                 ostrel::net::url_request::NetworkTrafficAnnotationTag traffic_annotation);
  ~EthCallFetcher() override;

  void set_callbacks(ResultCallback on_result, FailureCallback on_failure);
  void Start();

  // The request body.
  static std::string MakeBody(uint32_t selector, const EthAddress& contract, std::span<const uint8_t> arguments);

 private:
  void OnResponseStarted(ostrel::net::url_request::URLRequest* request, int net_error) override;
  void OnReadCompleted(ostrel::net::url_request::URLRequest* request, int bytes_read) override;
  // Appends reads while they complete at once.
  void ReadOn(int result);
  void OnComplete();
  void Fail(int net_error);

  std::unique_ptr<ostrel::net::url_request::URLRequest> request_;
  ResultCallback on_result_;
  FailureCallback on_failure_;
  std::string response_;
  std::shared_ptr<ostrel::net::IOBuffer> buffer_;
};

#endif  // VELMORADRIVER_CRYPTO_DOMAIN_ETH_CALL_FETCHER_H_
