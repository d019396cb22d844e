#ifndef OSTREL_NET_HTTP_SIMPLE_URL_LOADER_H_
#define OSTREL_NET_HTTP_SIMPLE_URL_LOADER_H_

#include "ostrel/base/callback.h"
#include "ostrel/base/time.h"
#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/http/url_loader_factory.h"

namespace ostrel::net {

// Runs one request through a URLLoaderFactory and reports its status code
// and whole body on the sequence that started it.
class SimpleURLLoader {
 public:
  using DownloadCallback = OnceCallback<void(URLLoaderResult)>;

  explicit SimpleURLLoader(ResourceRequest request);
  SimpleURLLoader(const SimpleURLLoader&) = delete;
  SimpleURLLoader& operator=(const SimpleURLLoader&) = delete;
  // A download still running then reports nothing.
  ~SimpleURLLoader();

  // The limit for the whole request (the request's own, 10 s, otherwise);
  // past it the download fails with ERR_TIMED_OUT.
  void SetTimeoutDuration(TimeDelta timeout) { request_.timeout = timeout; }

  // Starts the request; the body is read whatever its size. `callback` runs
  // on the calling sequence, which must have a task runner.
  void DownloadToStringOfUnboundedSize(URLLoaderFactory* factory, DownloadCallback callback);

 private:
  ResourceRequest request_;
  WeakPtrFactory<SimpleURLLoader> weak_factory_{this};
};

}  // namespace ostrel::net

#endif  // OSTREL_NET_HTTP_SIMPLE_URL_LOADER_H_
