/*
 * Gives jobs their default behaviour and passes their notifications straight to the request. The
 * forwarding calls are synchronous, so the request may already have destroyed the job when they
 * return.
 */
#include "ostrel/net/url_request/net_request_job.h"

#include "ostrel/net/url_request/url_request.h"

namespace ostrel::net::url_request {

NetRequestJob::NetRequestJob(URLRequest* request) : request_(request) {}

NetRequestJob::~NetRequestJob() = default;

LoadState NetRequestJob::GetLoadState() const { return LOAD_STATE_IDLE; }

void NetRequestJob::GetResponseInfo(HttpResponseInfo* /*info*/) {}

bool NetRequestJob::GetMimeType(std::string* /*mime_type*/) const { return false; }

// Reports the end of the body at once, which suits a job that has none.
int NetRequestJob::ReadRawData(std::shared_ptr<IOBuffer> /*buf*/, int /*buf_size*/) { return 0; }

void NetRequestJob::SetRequestHeadersCallback(RequestHeadersCallback /*callback*/) {}

void NetRequestJob::NotifyHeadersComplete() { request_->OnHeadersComplete(); }

void NetRequestJob::NotifyStartError(int net_error) { request_->OnStartError(net_error); }

void NetRequestJob::ReadRawDataComplete(int result) { request_->OnReadComplete(result); }

}  // namespace ostrel::net::url_request
