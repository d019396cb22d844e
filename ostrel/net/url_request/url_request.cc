/*
 * Drives one request from Start to its final response. StartJob asks the context for a job, and
 * that job reports back through OnHeadersComplete, OnStartError and OnReadComplete. A redirect
 * extends the URL chain and posts StartJob again, so each hop gets a new job. Delegate calls may
 * destroy the request, so they come last or are followed by a weak pointer check.
 */
#include "ostrel/net/url_request/url_request.h"

#include "ostrel/base/threading/task_runner.h"
#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/url_request/net_request_job.h"
#include "ostrel/net/url_request/url_request_context.h"

namespace ostrel::net::url_request {

namespace {

bool IsRedirectCode(int code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

}  // namespace

URLRequest::URLRequest(const Url& url, RequestPriority priority, Delegate* delegate, URLRequestContext* context,
                       NetworkTrafficAnnotationTag traffic_annotation)
    : url_chain_{url},
      priority_(priority),
      delegate_(delegate),
      context_(context),
      traffic_annotation_(traffic_annotation) {}

URLRequest::~URLRequest() = default;

void URLRequest::SetExtraRequestHeaderByName(std::string_view name, std::string_view value, bool overwrite) {
  if (overwrite) {
    extra_request_headers_.SetHeader(name, value);
  } else {
    extra_request_headers_.SetHeaderIfMissing(name, value);
  }
}

void URLRequest::Start() {
  TaskRunner::GetCurrentDefault()->PostTask(FROM_HERE, [weak = weak_factory_.GetWeakPtr()] {
    if (weak) weak->StartJob();
  });
}

void URLRequest::StartJob() {
  // Clears what the previous hop left, so a failure below doesn't show the redirect's headers.
  response_info_ = HttpResponseInfo();
  if (!url().is_valid()) {
    FailStart(ERR_INVALID_URL);
    return;
  }
  job_ = context_->CreateJob(this);
  if (!job_) {
    FailStart(ERR_UNKNOWN_URL_SCHEME);
    return;
  }
  if (request_headers_callback_) job_->SetRequestHeadersCallback(request_headers_callback_);
  job_->Start();
}

// Without a job, a later Read returns ERR_FAILED and the load state is idle.
void URLRequest::FailStart(int net_error) {
  job_.reset();
  delegate_->OnResponseStarted(this, net_error);
}

int URLRequest::Read(std::shared_ptr<IOBuffer> buf, int max_bytes) {
  if (!job_) return ERR_FAILED;
  return job_->ReadRawData(std::move(buf), max_bytes);
}

LoadState URLRequest::GetLoadState() const { return job_ ? job_->GetLoadState() : LOAD_STATE_IDLE; }

int URLRequest::GetResponseCode() const { return response_headers() ? response_headers()->response_code() : -1; }

bool URLRequest::GetMimeType(std::string* mime_type) const { return job_ && job_->GetMimeType(mime_type); }

void URLRequest::OnHeadersComplete() {
  job_->GetResponseInfo(&response_info_);
  std::string location;
  const HttpResponseHeaders* headers = response_headers();
  // A redirect code without a Location header is delivered as an ordinary response.
  if (!headers || !IsRedirectCode(headers->response_code()) || !headers->GetNormalizedHeader("Location", &location)) {
    delegate_->OnResponseStarted(this, OK);
    return;
  }
  Url new_url = url().Resolve(location);
  if (!new_url.is_valid()) {
    delegate_->OnResponseStarted(this, ERR_INVALID_REDIRECT);
    return;
  }
  // Tests the count before lowering it: from 20, the twentieth redirect sees 1 and is followed,
  // the twenty-first sees 0 and fails.
  if (redirects_left_-- == 0) {
    delegate_->OnResponseStarted(this, ERR_TOO_MANY_REDIRECTS);
    return;
  }
  int code = headers->response_code();
  // A POST answered with 302 goes on as a GET without a body; 307 and 308 keep both method and
  // body.
  if (code == 303 || ((code == 301 || code == 302) && method_ == "POST")) {
    method_ = "GET";
    upload_.clear();
  }
  WeakPtr<URLRequest> weak = weak_factory_.GetWeakPtr();
  delegate_->OnReceivedRedirect(this, response_info_, new_url);
  if (!weak) return;
  // Appended after the delegate call, so url() still names the redirecting URL during
  // OnReceivedRedirect.
  url_chain_.push_back(new_url);
  // The job that answered is still on the stack: it goes in a task of its own.
  TaskRunner::GetCurrentDefault()->PostTask(FROM_HERE, [weak] {
    if (weak) weak->StartJob();
  });
}

void URLRequest::OnStartError(int net_error) {
  job_->GetResponseInfo(&response_info_);
  delegate_->OnResponseStarted(this, net_error);
}

void URLRequest::OnReadComplete(int result) { delegate_->OnReadCompleted(this, result); }

}  // namespace ostrel::net::url_request
