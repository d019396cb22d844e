#ifndef OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_BUILDER_H_
#define OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_BUILDER_H_

#include <memory>
#include <string>

#include "ostrel/net/http/url_request_context.h"

namespace ostrel::net {

// Collects the settings of a URLRequestContext. Build on the IO thread that
// the context will live on.
class URLRequestContextBuilder {
 public:
  URLRequestContextBuilder();
  ~URLRequestContextBuilder();

  // Sent as "User-Agent" with every request; none when empty.
  void set_user_agent(const std::string& user_agent) { user_agent_ = user_agent; }

  std::unique_ptr<URLRequestContext> Build();

 private:
  std::string user_agent_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_URL_REQUEST_CONTEXT_BUILDER_H_
