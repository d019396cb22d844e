#ifndef OSTREL_NET_URL_REQUEST_HTTP_REQUEST_JOB_H_
#define OSTREL_NET_URL_REQUEST_HTTP_REQUEST_JOB_H_

#include <memory>
#include <string>

#include "ostrel/net/url_request/net_request_job.h"
#include "ostrel/net/url_request/protocol_handler.h"

namespace ostrel::net::url_request {

// One HTTP/1.1 exchange over a connection of its own ("http", or "https"
// with the peer's certificate checked against the trusted roots and the host
// name): the request's method, its extra headers and upload, then the
// response's headers and, read by read, its body.
class HttpRequestJob : public NetRequestJob {
 public:
  explicit HttpRequestJob(URLRequest* request);
  ~HttpRequestJob() override;

  void Start() override;
  LoadState GetLoadState() const override;
  void GetResponseInfo(HttpResponseInfo* info) override;
  bool GetMimeType(std::string* mime_type) const override;
  int ReadRawData(std::shared_ptr<IOBuffer> buf, int buf_size) override;

 private:
  class Transaction;
  template <typename Stream>
  class StreamTransaction;

  void OnTransactionHeaders();

  std::shared_ptr<Transaction> transaction_;
  HttpResponseInfo response_info_;
};

class HttpProtocolHandler : public ProtocolHandler {
 public:
  std::unique_ptr<NetRequestJob> MaybeCreateJob(URLRequest* request) override;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_HTTP_REQUEST_JOB_H_
