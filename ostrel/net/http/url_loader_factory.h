#ifndef OSTREL_NET_HTTP_URL_LOADER_FACTORY_H_
#define OSTREL_NET_HTTP_URL_LOADER_FACTORY_H_

#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/time.h"
#include "ostrel/url/url.h"

namespace ostrel::net {

// One HTTP GET to run.
struct ResourceRequest {
  Url url;
  // The limit for the whole request, from name resolution to the last byte
  // of the body.
  TimeDelta timeout = TimeDelta::FromSeconds(10);
};

// What became of a request. The body is complete when net_error is OK.
struct URLLoaderResult {
  int net_error = 0;
  // The HTTP status code; 0 when no response headers arrived.
  int http_status_code = 0;
  std::string body;
};

// Runs on whatever thread the request finished on.
using URLLoaderCompletionCallback = OnceCallback<void(URLLoaderResult)>;

// Starts requests. Implementations may be called from any thread and hand
// the request on to the thread that does the network work.
class URLLoaderFactory {
 public:
  virtual ~URLLoaderFactory() = default;
  virtual void CreateLoaderAndStart(ResourceRequest request, URLLoaderCompletionCallback completion) = 0;
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_URL_LOADER_FACTORY_H_
