#ifndef OSTREL_NET_URL_REQUEST_TEST_FETCH_H_
#define OSTREL_NET_URL_REQUEST_TEST_FETCH_H_

#include <string>
#include <vector>

#include "ostrel/base/callback.h"
#include "ostrel/net/socket/test/test_io_thread.h"
#include "ostrel/net/url_request/http_response_info.h"
#include "ostrel/net/url_request/net_log.h"
#include "ostrel/url/url.h"

namespace ostrel::net::url_request {

class URLRequest;
class URLRequestContext;

// What a request came to, read to its end.
struct FetchResult {
  int net_error = 0;
  std::string body;
  int response_code = -1;
  std::string mime_type;
  std::vector<Url> url_chain;
  // The responses that named a redirect, in order.
  std::vector<HttpResponseInfo> redirects;
  HttpResponseInfo response_info;
  NetLog net_log;
};

// Runs one request of `context` (which lives on `io`) to its end, reading
// `read_size` bytes at a time; `configure` may set it up before it starts.
FetchResult Fetch(TestIOThread& io, URLRequestContext* context, const std::string& url,
                  OnceCallback<void(URLRequest*)> configure = nullptr, int read_size = 4096);

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_TEST_FETCH_H_
