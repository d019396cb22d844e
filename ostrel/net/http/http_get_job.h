#ifndef OSTREL_NET_HTTP_HTTP_GET_JOB_H_
#define OSTREL_NET_HTTP_HTTP_GET_JOB_H_

#include <memory>
#include <string>

#include "ostrel/net/http/url_loader_factory.h"

namespace ostrel::net {

// One HTTP/1.1 GET over a connection of its own, on the IO thread: resolves
// the host, tries its addresses in order, sends the request with the given
// user agent and reads the whole response, within the request's timeout.
// Only plain http URLs are fetched; redirects are returned, not followed.
class HttpGetJob {
 public:
  HttpGetJob(ResourceRequest request, std::string user_agent);
  HttpGetJob(const HttpGetJob&) = delete;
  HttpGetJob& operator=(const HttpGetJob&) = delete;
  // Stops the work; `finished` is not run then.
  ~HttpGetJob();

  // `finished` runs once, later, never from inside Start. It may destroy the
  // job.
  void Start(URLLoaderCompletionCallback finished);
  // Ends the job now with `net_error`.
  void Abort(int net_error);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_HTTP_GET_JOB_H_
