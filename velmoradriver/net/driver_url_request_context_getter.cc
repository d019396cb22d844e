#include "velmoradriver/net/driver_url_request_context_getter.h"

#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/base/logging.h"
#include "ostrel/net/http/url_request_context.h"
#include "ostrel/net/http/url_request_context_builder.h"

namespace {

// The driver's name, as in its start-up lines.
constexpr char kUserAgent[] = "VelmoraDriver";

}  // namespace

DriverURLRequestContextGetter::DriverURLRequestContextGetter(
    std::shared_ptr<ostrel::SingleThreadTaskRunner> network_task_runner)
    : network_task_runner_(std::move(network_task_runner)) {}

DriverURLRequestContextGetter::~DriverURLRequestContextGetter() {
  // The last reference may go on any thread; the context belongs to the IO
  // thread. A runner that has stopped destroys the task, and the context with
  // it, where it stands.
  if (context_ && !network_task_runner_->RunsTasksInCurrentSequence())
    network_task_runner_->DeleteSoon(FROM_HERE, std::move(context_));
}

ostrel::net::URLRequestContext* DriverURLRequestContextGetter::GetURLRequestContext() {
  CHECK(network_task_runner_->RunsTasksInCurrentSequence());
  if (!context_) {
    // The platform's context keeps no cache and never uses a proxy.
    ostrel::net::URLRequestContextBuilder builder;
    builder.set_user_agent(kUserAgent);
    context_ = builder.Build();
  }
  return context_.get();
}

std::shared_ptr<ostrel::SingleThreadTaskRunner> DriverURLRequestContextGetter::GetNetworkTaskRunner() const {
  return network_task_runner_;
}
