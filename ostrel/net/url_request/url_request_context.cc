/*
 * Creates requests bound to this context and finds the job for each by looking up its URL's scheme
 * among the registered handlers.
 */
#include "ostrel/net/url_request/url_request_context.h"

#include "ostrel/net/url_request/net_request_job.h"
#include "ostrel/net/url_request/tls_client_config.h"

namespace ostrel::net::url_request {

URLRequestContext::~URLRequestContext() = default;

std::unique_ptr<URLRequest> URLRequestContext::CreateRequest(const Url& url, RequestPriority priority,
                                                             URLRequest::Delegate* delegate,
                                                             NetworkTrafficAnnotationTag traffic_annotation) {
  return std::make_unique<URLRequest>(url, priority, delegate, this, traffic_annotation);
}

std::unique_ptr<NetRequestJob> URLRequestContext::CreateJob(URLRequest* request) const {
  // Url gives schemes in lower case, so keys must be lower case to match. A null result makes the
  // request fail with ERR_UNKNOWN_URL_SCHEME.
  auto it = protocol_handlers_.find(request->url().scheme());
  return it == protocol_handlers_.end() ? nullptr : it->second->MaybeCreateJob(request);
}

}  // namespace ostrel::net::url_request
