#ifndef OSTREL_NET_URL_REQUEST_NET_REQUEST_JOB_H_
#define OSTREL_NET_URL_REQUEST_NET_REQUEST_JOB_H_

#include <memory>
#include <string>

#include "ostrel/net/socket/io_buffer.h"
#include "ostrel/net/url_request/http_response_info.h"
#include "ostrel/net/url_request/load_state.h"

namespace ostrel::net::url_request {

class URLRequest;

// Produces the response of one URLRequest for one URL. Made by a protocol
// handler, owned by the request, destroyed when the request ends or moves on
// to a redirect target. A job reports through the Notify functions; each may
// lead the request to destroy the job, so a job touches nothing of itself
// after calling one.
class NetRequestJob {
 public:
  explicit NetRequestJob(URLRequest* request);
  NetRequestJob(const NetRequestJob&) = delete;
  NetRequestJob& operator=(const NetRequestJob&) = delete;
  virtual ~NetRequestJob();

  // Begins the work; ends in NotifyHeadersComplete or NotifyStartError.
  virtual void Start() = 0;
  virtual LoadState GetLoadState() const;
  // Called once the headers are complete or the start failed.
  virtual void GetResponseInfo(HttpResponseInfo* info);
  virtual bool GetMimeType(std::string* mime_type) const;
  // The number of bytes read into `buf` (0 at the end of the body), a net
  // error, or ERR_IO_PENDING followed later by ReadRawDataComplete.
  virtual int ReadRawData(std::shared_ptr<IOBuffer> buf, int buf_size);
  // Kept by jobs that report the request headers they send.
  virtual void SetRequestHeadersCallback(RequestHeadersCallback callback);

 protected:
  URLRequest* request() const { return request_; }

  void NotifyHeadersComplete();
  void NotifyStartError(int net_error);
  void ReadRawDataComplete(int result);

 private:
  URLRequest* const request_;
};

}  // namespace ostrel::net::url_request

#endif  // OSTREL_NET_URL_REQUEST_NET_REQUEST_JOB_H_
