/*
 * Lets other threads start requests in a context bound to the network thread, by posting each one
 * to the getter's task runner.
 */
#include "ostrel/net/http/transitional_url_loader_factory_owner.h"

#include <utility>

#include "ostrel/base/location.h"
#include "ostrel/net/http/url_request_context.h"

namespace ostrel::net {

namespace {

class ContextURLLoaderFactory : public URLLoaderFactory {
 public:
  explicit ContextURLLoaderFactory(std::shared_ptr<URLRequestContextGetter> getter) : getter_(std::move(getter)) {}

  void CreateLoaderAndStart(ResourceRequest request, URLLoaderCompletionCallback completion) override {
    // The task holds its own reference to the getter, so it may run after the factory is gone. It
    // asks for the context itself because the getter allows that only on the network thread.
    getter_->GetNetworkTaskRunner()->PostTask(
        FROM_HERE,
        OnceClosure([getter = getter_, request = std::move(request), completion = std::move(completion)]() mutable {
          getter->GetURLRequestContext()->Start(std::move(request), std::move(completion));
        }));
  }

 private:
  const std::shared_ptr<URLRequestContextGetter> getter_;
};

}  // namespace

TransitionalURLLoaderFactoryOwner::TransitionalURLLoaderFactoryOwner(std::shared_ptr<URLRequestContextGetter> getter)
    : factory_(std::make_shared<ContextURLLoaderFactory>(std::move(getter))) {}

TransitionalURLLoaderFactoryOwner::~TransitionalURLLoaderFactoryOwner() = default;

}  // namespace ostrel::net
