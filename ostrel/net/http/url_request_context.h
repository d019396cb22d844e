#ifndef OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_H_
#define OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_H_

#include <map>
#include <memory>
#include <string>

#include "ostrel/net/http/url_loader_factory.h"

namespace ostrel::net {

class HttpGetJob;

// The network set-up that requests run in, on the IO thread: made, used and
// destroyed there. It keeps no cache and never goes through a proxy,
// whatever the environment's proxy variables say; each request has a
// connection of its own.
class URLRequestContext {
 public:
  URLRequestContext(const URLRequestContext&) = delete;
  URLRequestContext& operator=(const URLRequestContext&) = delete;
  // Requests still running complete with ERR_CONTEXT_SHUT_DOWN.
  ~URLRequestContext();

  const std::string& user_agent() const { return user_agent_; }

  // Starts a GET; `completion` runs on this thread once it has ended.
  void Start(ResourceRequest request, URLLoaderCompletionCallback completion);

 private:
  friend class URLRequestContextBuilder;
  explicit URLRequestContext(std::string user_agent);
  std::unique_ptr<HttpGetJob> TakeJob(HttpGetJob* job);

  const std::string user_agent_;
  std::map<HttpGetJob*, std::unique_ptr<HttpGetJob>> jobs_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_H_
