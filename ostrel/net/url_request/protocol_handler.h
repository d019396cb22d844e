#ifndef OSTREL_NET_URL_REQUEST_PROTOCOL_HANDLER_H_
#define OSTREL_NET_URL_REQUEST_PROTOCOL_HANDLER_H_

#include <memory>

namespace ostrel::net::url_request {

class NetRequestJob;
class URLRequest;

// Makes the jobs for the URLs of one scheme. Lives as long as its context.
class ProtocolHandler {
 public:
  virtual ~ProtocolHandler() = default;
  // Null when the handler does not serve the request.
  virtual std::unique_ptr<NetRequestJob> MaybeCreateJob(URLRequest* request) = 0;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_PROTOCOL_HANDLER_H_
