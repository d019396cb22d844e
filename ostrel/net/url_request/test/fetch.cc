/*
 * Lets a test run a request to its end with one blocking call. Fetch creates and starts the
 * request on the IO thread, then waits while the delegate collects the body and copies the outcome
 * into the result. The delegate's signal ends that wait, and the request is then destroyed on the
 * IO thread.
 */
#include "ostrel/net/url_request/test/fetch.h"

#include <memory>

#include "ostrel/base/threading/waitable_event.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/url_request/url_request.h"
#include "ostrel/net/url_request/url_request_context.h"

namespace ostrel::net::url_request {

namespace {

class ReadToEndDelegate : public URLRequest::Delegate {
 public:
  ReadToEndDelegate(FetchResult* result, int read_size, WaitableEvent* done)
      : result_(result), buffer_(std::make_shared<IOBuffer>(static_cast<size_t>(read_size))), done_(done) {}

  void OnReceivedRedirect(URLRequest*, const HttpResponseInfo& redirect, const Url&) override {
    result_->redirects.push_back(redirect);
  }

  void OnResponseStarted(URLRequest* request, int net_error) override {
    if (net_error != OK) return Finish(request, net_error);
    ReadOn(request);
  }

  // Receives the reads that were pending: 0 is the end of the body and a negative value a net
  // error, both of which finish the fetch.
  void OnReadCompleted(URLRequest* request, int bytes_read) override {
    if (bytes_read <= 0) return Finish(request, bytes_read);
    result_->body.append(buffer_->data(), static_cast<size_t>(bytes_read));
    ReadOn(request);
  }

 private:
  // Loops over reads that complete at once instead of recursing; a pending one resumes through
  // OnReadCompleted.
  void ReadOn(URLRequest* request) {
    while (true) {
      int rv = request->Read(buffer_, static_cast<int>(buffer_->size()));
      if (rv == ERR_IO_PENDING) return;
      if (rv <= 0) return Finish(request, rv);
      result_->body.append(buffer_->data(), static_cast<size_t>(rv));
    }
  }

  void Finish(URLRequest* request, int net_error) {
    result_->net_error = net_error;
    result_->response_code = request->GetResponseCode();
    request->GetMimeType(&result_->mime_type);
    result_->url_chain = request->url_chain();
    result_->response_info = request->response_info();
    result_->net_log = request->net_log();
    // Signalled last, because it wakes the thread in Fetch, which goes on to destroy the request
    // and return the result.
    done_->Signal();
  }

  FetchResult* const result_;
  const std::shared_ptr<IOBuffer> buffer_;
  WaitableEvent* const done_;
};

}  // namespace

FetchResult Fetch(TestIOThread& io, URLRequestContext* context, const std::string& url,
                  OnceCallback<void(URLRequest*)> configure, int read_size) {
  FetchResult result;
  WaitableEvent done;
  ReadToEndDelegate delegate(&result, read_size, &done);
  std::unique_ptr<URLRequest> request;
  io.RunAndWait([&] {
    request = context->CreateRequest(Url(url), MEDIUM, &delegate, NetworkTrafficAnnotationTag{"test"});
    if (configure) std::move(configure).Run(request.get());
    request->Start();
  });
  // Waits outside the posted task, leaving the IO thread free to make progress on the request.
  done.Wait();
  io.RunAndWait([&] { request.reset(); });
  return result;
}

}  // namespace ostrel::net::url_request
