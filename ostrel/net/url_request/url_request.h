#ifndef OSTREL_NET_URL_REQUEST_URL_REQUEST_H_
#define OSTREL_NET_URL_REQUEST_URL_REQUEST_H_

#include <memory>
#include <string>
#include <vector>

#include "ostrel/base/weak_ptr.h"
#include "ostrel/net/socket/io_buffer.h"
#include "ostrel/net/url_request/http_request_headers.h"
#include "ostrel/net/url_request/http_response_info.h"
#include "ostrel/net/url_request/load_state.h"
#include "ostrel/net/url_request/net_log.h"
#include "ostrel/url/url.h"

namespace ostrel::net::url_request {

class NetRequestJob;
class URLRequestContext;

// One request of a URLRequestContext, on its network thread. The job for its
// URL comes from the context's protocol handler for the scheme; redirects
// the job answers with are followed (at most 20). Destroying the request
// cancels its work; no delegate call follows.
class URLRequest {
 public:
  // Its calls may destroy the request.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Told before the request moves on to `new_url`; `redirect` is the
    // response that named it.
    virtual void OnReceivedRedirect(URLRequest* /*request*/, const HttpResponseInfo& /*redirect*/,
                                    const Url& /*new_url*/) {}
    // The headers are in (net_error OK), or the request failed.
    virtual void OnResponseStarted(URLRequest* request, int net_error) = 0;
    // A Read that returned ERR_IO_PENDING completed.
    virtual void OnReadCompleted(URLRequest* request, int bytes_read) = 0;
  };

  URLRequest(const Url& url, RequestPriority priority, Delegate* delegate, URLRequestContext* context,
             NetworkTrafficAnnotationTag traffic_annotation);
  URLRequest(const URLRequest&) = delete;
  URLRequest& operator=(const URLRequest&) = delete;
  ~URLRequest();

  // The URL now being fetched: the last of the chain.
  const Url& url() const { return url_chain_.back(); }
  // The first URL, then every redirect target.
  const std::vector<Url>& url_chain() const { return url_chain_; }
  const std::string& method() const { return method_; }
  void set_method(std::string method) { method_ = std::move(method); }
  const HttpRequestHeaders& extra_request_headers() const { return extra_request_headers_; }
  void SetExtraRequestHeaderByName(std::string_view name, std::string_view value, bool overwrite);
  const std::string& upload() const { return upload_; }
  void set_upload(std::string bytes) { upload_ = std::move(bytes); }
  RequestPriority priority() const { return priority_; }
  NetworkTrafficAnnotationTag traffic_annotation() const { return traffic_annotation_; }
  URLRequestContext* context() const { return context_; }
  NetLog& net_log() { return net_log_; }
  // Handed to each job of the request.
  void SetRequestHeadersCallback(RequestHeadersCallback callback) { request_headers_callback_ = std::move(callback); }

  // Once; the delegate hears later, never from inside Start.
  void Start();
  // After OnResponseStarted with OK: bytes read, 0 at the end of the body,
  // a net error, or ERR_IO_PENDING followed by OnReadCompleted.
  int Read(std::shared_ptr<IOBuffer> buf, int max_bytes);

  LoadState GetLoadState() const;
  const HttpResponseInfo& response_info() const { return response_info_; }
  const HttpResponseHeaders* response_headers() const { return response_info_.headers.get(); }
  // The HTTP status, or -1 without headers.
  int GetResponseCode() const;
  bool GetMimeType(std::string* mime_type) const;

 private:
  friend class NetRequestJob;
  void StartJob();
  void FailStart(int net_error);
  // From the job.
  void OnHeadersComplete();
  void OnStartError(int net_error);
  void OnReadComplete(int result);

  std::vector<Url> url_chain_;
  std::string method_ = "GET";
  HttpRequestHeaders extra_request_headers_;
  std::string upload_;
  const RequestPriority priority_;
  Delegate* const delegate_;
  URLRequestContext* const context_;
  const NetworkTrafficAnnotationTag traffic_annotation_;
  NetLog net_log_;
  RequestHeadersCallback request_headers_callback_;
  std::unique_ptr<NetRequestJob> job_;
  HttpResponseInfo response_info_;
  int redirects_left_ = 20;
  WeakPtrFactory<URLRequest> weak_factory_{this};
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_URL_REQUEST_H_
