/*
 * Owns each job in jobs_, keyed by its address, from Start until it finishes or the context is
 * destroyed.
 */
#include "ostrel/net/http/url_request_context.h"

#include <utility>

#include "ostrel/net/base/net_errors.h"
#include "ostrel/net/http/http_get_job.h"

namespace ostrel::net {

URLRequestContext::URLRequestContext(std::string user_agent) : user_agent_(std::move(user_agent)) {}

URLRequestContext::~URLRequestContext() {
  // Taken out first: each job's completion looks itself up in jobs_.
  auto running = std::move(jobs_);
  // A moved-from map need not be empty, and TakeJob must find nothing here.
  jobs_.clear();
  for (auto& [key, job] : running) job->Abort(ERR_CONTEXT_SHUT_DOWN);
}

void URLRequestContext::Start(ResourceRequest request, URLLoaderCompletionCallback completion) {
  auto owned = std::make_unique<HttpGetJob>(std::move(request), user_agent_);
  HttpGetJob* job = owned.get();
  jobs_[job] = std::move(owned);
  job->Start([this, job, completion = std::move(completion)](URLLoaderResult result) mutable {
    // Out of jobs_ before the completion runs, but destroyed only after it returns.
    std::unique_ptr<HttpGetJob> done = TakeJob(job);
    std::move(completion).Run(std::move(result));
  });
}

std::unique_ptr<HttpGetJob> URLRequestContext::TakeJob(HttpGetJob* job) {
  auto it = jobs_.find(job);
  // Happens during shutdown, when the destructor's local map still owns the job.
  if (it == jobs_.end()) return nullptr;
  std::unique_ptr<HttpGetJob> owned = std::move(it->second);
  jobs_.erase(it);
  return owned;
}

}  // namespace ostrel::net
